#include "tests/wine/webview/chromium/websocket.h"

#include "tests/wine/webview/chromium/base64.h"

#include <ws2tcpip.h>

#include <cstdint>
#include <random>

namespace standin::chromium {
namespace {

constexpr unsigned char kText = 0x1;
constexpr unsigned char kContinuation = 0x0;
constexpr unsigned char kClose = 0x8;
constexpr unsigned char kPing = 0x9;
constexpr unsigned char kPong = 0xA;

// Masking keys only keep proxies from misreading frames; they need not be secret.
std::uint32_t mask_key() {
  static std::mt19937 generator{std::random_device{}()};
  return generator();
}

bool send_all(SOCKET socket, const char* data, std::size_t size) {
  while (size > 0) {
    const int chunk = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
    const int sent = ::send(socket, data, chunk, 0);
    if (sent <= 0) {
      return false;
    }
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace

WebSocket::~WebSocket() {
  if (socket_ != INVALID_SOCKET) {
    closesocket(socket_);
  }
}

bool WebSocket::connect(int port, const std::string& path, std::string& error) {
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
    error = "WSAStartup failed";
    return false;
  }
  if (socket_ != INVALID_SOCKET) {
    closesocket(socket_);  // an earlier attempt's
  }
  buffered_.clear();
  socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket_ == INVALID_SOCKET) {
    error = "cannot make a socket";
    return false;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    error = "cannot connect to 127.0.0.1:" + std::to_string(port);
    return false;
  }
  BOOL no_delay = TRUE;
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
             sizeof no_delay);
  std::string nonce(16, '\0');
  for (char& byte : nonce) {
    byte = static_cast<char>(mask_key());
  }
  const std::string request = "GET " + path +
                              " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: " +
                              base64_encode(nonce) + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  if (!send_all(socket_, request.data(), request.size())) {
    error = "cannot send the upgrade request";
    return false;
  }
  // The answer's head ends with an empty line; anything after it is the first frame.
  std::string head;
  char chunk[4096];
  std::size_t end = std::string::npos;
  while ((end = head.find("\r\n\r\n")) == std::string::npos) {
    const int got = ::recv(socket_, chunk, sizeof chunk, 0);
    if (got <= 0 || head.size() > 65536) {
      error = "no answer to the upgrade request";
      return false;
    }
    head.append(chunk, static_cast<std::size_t>(got));
  }
  if (head.compare(0, 12, "HTTP/1.1 101") != 0) {
    error = "upgrade refused: " + head.substr(0, head.find("\r\n"));
    return false;
  }
  buffered_ = head.substr(end + 4);
  return true;
}

bool WebSocket::send_text(const std::string& text) {
  return send_frame(kText, text);
}

bool WebSocket::send_frame(unsigned char opcode, const std::string& payload) {
  std::string frame;
  frame += static_cast<char>(0x80 | opcode);
  const std::uint64_t size = payload.size();
  if (size < 126) {
    frame += static_cast<char>(0x80 | size);
  } else if (size <= 0xFFFF) {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(size >> 8);
    frame += static_cast<char>(size & 0xFF);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int shift = 56; shift >= 0; shift -= 8) {
      frame += static_cast<char>((size >> shift) & 0xFF);
    }
  }
  const std::uint32_t key = mask_key();
  const unsigned char mask[4] = {
      static_cast<unsigned char>(key >> 24), static_cast<unsigned char>(key >> 16),
      static_cast<unsigned char>(key >> 8), static_cast<unsigned char>(key)};
  frame.append(reinterpret_cast<const char*>(mask), 4);
  const std::size_t start = frame.size();
  frame += payload;
  for (std::size_t i = start; i < frame.size(); ++i) {
    frame[i] = static_cast<char>(frame[i] ^ mask[(i - start) % 4]);
  }
  return socket_ != INVALID_SOCKET && send_all(socket_, frame.data(), frame.size());
}

bool WebSocket::read_exactly(char* into, std::size_t size) {
  const std::size_t from_buffer = size < buffered_.size() ? size : buffered_.size();
  buffered_.copy(into, from_buffer);
  buffered_.erase(0, from_buffer);
  into += from_buffer;
  size -= from_buffer;
  while (size > 0) {
    const int chunk = size > (1u << 30) ? (1 << 30) : static_cast<int>(size);
    const int got = ::recv(socket_, into, chunk, 0);
    if (got <= 0) {
      return false;
    }
    into += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<std::string> WebSocket::receive() {
  std::string message;
  for (;;) {
    unsigned char head[2];
    if (!read_exactly(reinterpret_cast<char*>(head), 2)) {
      return std::nullopt;
    }
    const bool final = (head[0] & 0x80) != 0;
    const unsigned char opcode = head[0] & 0x0F;
    std::uint64_t size = head[1] & 0x7F;
    if (size >= 126) {
      unsigned char extended[8];
      const int bytes = size == 126 ? 2 : 8;
      if (!read_exactly(reinterpret_cast<char*>(extended), bytes)) {
        return std::nullopt;
      }
      size = 0;
      for (int i = 0; i < bytes; ++i) {
        size = (size << 8) | extended[i];
      }
    }
    unsigned char mask[4] = {};
    const bool masked = (head[1] & 0x80) != 0;
    if (masked && !read_exactly(reinterpret_cast<char*>(mask), 4)) {
      return std::nullopt;
    }
    if (size > (std::uint64_t{1} << 31)) {
      return std::nullopt;  // larger than any message the protocol sends
    }
    std::string payload(static_cast<std::size_t>(size), '\0');
    if (!read_exactly(payload.data(), payload.size())) {
      return std::nullopt;
    }
    if (masked) {
      for (std::size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
      }
    }
    if (opcode == kPing) {
      send_frame(kPong, payload);
      continue;
    }
    if (opcode == kClose) {
      return std::nullopt;
    }
    if (opcode == kText || opcode == kContinuation) {
      message += payload;
      if (final) {
        return message;
      }
    }
  }
}

void WebSocket::shut_down() {
  if (socket_ != INVALID_SOCKET) {
    shutdown(socket_, SD_BOTH);
  }
}

}  // namespace standin::chromium
