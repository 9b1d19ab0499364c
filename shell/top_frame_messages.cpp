#include "shell/top_frame_messages.h"

#include <cstdio>

#include "base/random.h"

namespace kestrav::platform {

std::string make_top_frame_secret() {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(random_u64()),
                static_cast<unsigned long long>(random_u64()));
  return text;
}

std::string top_frame_script(std::string_view bridge_script, std::string_view handler,
                             std::string_view secret) {
  const std::string object(handler);
  return ";((post) => {\n" + std::string(bridge_script) +
         "\n})(((send, secret) => (s) => send(secret + s))(" + object + ".postMessage.bind(" +
         object + "), '" + std::string(secret) + "'))";
}

std::optional<std::string_view> top_frame_message(std::string_view message,
                                                  std::string_view secret) {
  if (secret.empty() || !message.starts_with(secret)) {
    return std::nullopt;
  }
  message.remove_prefix(secret.size());
  return message;
}

}  // namespace kestrav::platform
