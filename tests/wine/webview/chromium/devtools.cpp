#include "tests/wine/webview/chromium/devtools.h"

#include "tests/wine/webview/dispatcher.h"
#include "tests/wine/webview/transcript.h"

namespace standin::chromium {

bool DevTools::open(int port, const std::string& path, EventHandler on_event, std::string& error) {
  if (!socket_.connect(port, path, error)) {
    return false;
  }
  on_event_ = std::move(on_event);
  open_ = true;
  reader_ = std::thread([this] { read_loop(); });
  return true;
}

void DevTools::read_loop() {
  while (std::optional<std::string> message = socket_.receive()) {
    bool first = false;
    {
      std::lock_guard lock(inbox_mutex_);
      first = inbox_.empty();
      inbox_.push_back(std::move(*message));
    }
    // One posted task drains whatever has arrived by the time it runs.
    if (first) {
      post([this] { deliver(); });
    }
  }
  post([this] {
    if (open_) {
      record({{"event", "browser connection lost"}});
      open_ = false;
      if (on_lost_) {
        on_lost_();
      }
    }
  });
}

void DevTools::deliver() {
  std::vector<std::string> messages;
  {
    std::lock_guard lock(inbox_mutex_);
    messages.swap(inbox_);
  }
  for (const std::string& text : messages) {
    const nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object()) {
      continue;
    }
    const std::string session = message.value("sessionId", "");
    if (message.contains("id")) {
      const auto found = waiting_.find(message["id"].get<std::uint64_t>());
      if (found == waiting_.end()) {
        continue;
      }
      Answer answer = std::move(found->second);
      waiting_.erase(found);
      if (answer) {
        const auto error = message.find("error");
        static const nlohmann::json empty = nlohmann::json::object();
        answer(message.contains("result") ? message["result"] : empty,
               error != message.end() ? &*error : nullptr);
      }
      settle_barriers();
    } else if (message.contains("method") && on_event_) {
      on_event_(session, message["method"].get<std::string>(),
                message.value("params", nlohmann::json::object()));
    }
  }
}

void DevTools::call(const std::string& method, nlohmann::json params, const std::string& session,
                    Answer answer) {
  if (!open_) {
    return;
  }
  const std::uint64_t id = next_id_++;
  nlohmann::json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) {
    message["sessionId"] = session;
  }
  waiting_.emplace(id, std::move(answer));
  if (!socket_.send_text(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))) {
    waiting_.erase(id);
    record({{"event", "browser command not sent"}, {"method", method}});
  }
}

void DevTools::after_answers(std::function<void()> then) {
  barriers_.emplace_back(next_id_, std::move(then));
  settle_barriers();
}

void DevTools::settle_barriers() {
  // A barrier set before command N is settled once no command below N waits for its answer.
  while (!barriers_.empty()) {
    const std::uint64_t before = barriers_.front().first;
    if (!waiting_.empty() && waiting_.begin()->first < before) {
      return;
    }
    auto then = std::move(barriers_.front().second);
    barriers_.erase(barriers_.begin());
    then();
  }
}

void DevTools::close() {
  if (!open_) {
    return;
  }
  open_ = false;
  socket_.shut_down();
  if (reader_.joinable()) {
    reader_.join();
  }
}

}  // namespace standin::chromium
