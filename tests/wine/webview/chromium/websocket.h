#pragma once
// A WebSocket client (RFC 6455) over a Winsock connection to a browser's debugging endpoint on
// the loopback interface: text messages only, no extensions. Sending and receiving may happen on
// different threads; each direction is used by one thread at a time.

#include <winsock2.h>

#include <optional>
#include <string>

namespace standin::chromium {

class WebSocket {
 public:
  WebSocket() = default;
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;
  ~WebSocket();

  // Connects to 127.0.0.1:`port` and upgrades `path`; false with `error` set on failure.
  bool connect(int port, const std::string& path, std::string& error);
  bool send_text(const std::string& text);
  // The next whole message; nothing once the connection has closed or failed.
  std::optional<std::string> receive();
  // Ends the connection both ways: a thread blocked in receive() returns nothing.
  void shut_down();

 private:
  bool send_frame(unsigned char opcode, const std::string& payload);
  bool read_exactly(char* into, std::size_t size);

  SOCKET socket_ = INVALID_SOCKET;
  std::string buffered_;
};

}  // namespace standin::chromium
