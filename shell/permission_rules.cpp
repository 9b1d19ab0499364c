#include "shell/permission_rules.h"

#include <array>

#include "base/url.h"

namespace kestrav::platform {
namespace {

enum Kind { kNotifications, kCamera, kMicrophone, kGeolocation, kClipboardRead };

std::array<bool, 5> flags(const PermissionKinds& kinds) {
  return {kinds.notifications, kinds.camera, kinds.microphone, kinds.geolocation,
          kinds.clipboard_read};
}

std::optional<std::string> wish(const PermissionKinds& kinds) {
  const PermissionKinds only_camera{.camera = true};
  const PermissionKinds only_microphone{.microphone = true};
  const PermissionKinds both{.camera = true, .microphone = true};
  if (kinds == PermissionKinds{.notifications = true}) {
    return "show notifications";
  }
  if (kinds == only_camera) {
    return "use your camera";
  }
  if (kinds == only_microphone) {
    return "use your microphone";
  }
  if (kinds == both) {
    return "use your camera and microphone";
  }
  if (kinds == PermissionKinds{.geolocation = true}) {
    return "know your location";
  }
  if (kinds == PermissionKinds{.clipboard_read = true}) {
    return "see text and images copied to the clipboard";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> permission_site(std::string_view address) {
  Result<Url> url = Url::parse(address);
  if (!url || (url->scheme() != "http" && url->scheme() != "https") || url->hostname().empty()) {
    return std::nullopt;
  }
  return url->host_and_port();
}

std::optional<PermissionPromptText> permission_prompt_text(std::string_view site,
                                                           const PermissionKinds& kinds) {
  std::optional<std::string> wanted = wish(kinds);
  if (!wanted) {
    return std::nullopt;
  }
  return PermissionPromptText{
      .message = std::string(site) + " wants to " + *wanted, .allow = "Allow", .block = "Block"};
}

PermissionAnswer PermissionMemory::decide(const std::optional<std::string>& site,
                                          const PermissionKinds& kinds) const {
  if (!site || !wish(kinds)) {
    return PermissionAnswer::deny;
  }
  bool all_allowed = true;
  const std::array<bool, 5> asked = flags(kinds);
  for (int kind = 0; kind < static_cast<int>(asked.size()); ++kind) {
    if (!asked[kind]) {
      continue;
    }
    auto found = answers_.find({*site, kind});
    if (found == answers_.end()) {
      all_allowed = false;
    } else if (!found->second) {
      return PermissionAnswer::deny;
    }
  }
  return all_allowed ? PermissionAnswer::allow : PermissionAnswer::ask;
}

void PermissionMemory::remember(const std::string& site, const PermissionKinds& kinds,
                                bool allowed) {
  const std::array<bool, 5> asked = flags(kinds);
  for (int kind = 0; kind < static_cast<int>(asked.size()); ++kind) {
    if (asked[kind]) {
      answers_[{site, kind}] = allowed;
    }
  }
}

}  // namespace kestrav::platform
