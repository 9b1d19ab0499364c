#pragma once
// A connection to the browser's DevTools endpoint: commands with their answers, and events, both
// handled on the thread that runs the stand-in's dispatcher. Sessions are flat: a command or an
// event names the session of the target it concerns ("" for the browser itself).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/wine/webview/chromium/websocket.h"

namespace standin::chromium {

class DevTools {
 public:
  // The answer: `result` on success, or the protocol's error object in `error`.
  using Answer = std::function<void(const nlohmann::json& result, const nlohmann::json* error)>;
  using EventHandler = std::function<void(const std::string& session, const std::string& method,
                                          const nlohmann::json& params)>;

  // Connects and starts reading; `on_event` and the answers run on the dispatcher's thread.
  bool open(int port, const std::string& path, EventHandler on_event, std::string& error);
  void call(const std::string& method, nlohmann::json params, const std::string& session = {},
            Answer answer = nullptr);
  // Runs `then` once every command sent so far has been answered.
  void after_answers(std::function<void()> then);
  // Stops reading; commands sent afterwards go nowhere.
  void close();
  // Runs on the dispatcher's thread when the browser ends the connection (it went), not when
  // close() does.
  void set_lost_handler(std::function<void()> lost) { on_lost_ = std::move(lost); }
  bool is_open() const { return open_; }

 private:
  void read_loop();
  void deliver();
  void settle_barriers();

  WebSocket socket_;
  std::thread reader_;
  bool open_ = false;
  EventHandler on_event_;
  std::function<void()> on_lost_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Answer> waiting_;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> barriers_;
  std::mutex inbox_mutex_;
  std::vector<std::string> inbox_;
};

}  // namespace standin::chromium
