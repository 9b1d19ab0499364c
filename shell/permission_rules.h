#pragma once
// What the runtime does when a page asks for a permission: its prompt's texts, whether it asks
// at all, and what it remembers of the user's answers for the run. Each backend applies these.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestrav::platform {

// A request may ask for camera and microphone at once.
struct PermissionKinds {
  bool notifications = false;
  bool camera = false;
  bool microphone = false;
  bool geolocation = false;
  bool clipboard_read = false;
  bool operator==(const PermissionKinds&) const = default;
};

// The site a prompt names: host and non-default port of an http or https address, in its ASCII
// form, so that a look-alike name shows as what it is. Nothing for any other address, whose
// requests are denied.
std::optional<std::string> permission_site(std::string_view address);

struct PermissionPromptText {
  std::string message;  // "app.quorvel.tech wants to show notifications"
  std::string allow;
  std::string block;
};

// Nothing when `kinds` is empty or mixes kinds no single prompt asks for together.
std::optional<PermissionPromptText> permission_prompt_text(std::string_view site,
                                                           const PermissionKinds& kinds);

enum class PermissionAnswer { allow, deny, ask };

class PermissionMemory {
 public:
  // Allow when every kind asked for was allowed for the site, deny when one was blocked, and ask
  // otherwise. A request with no site, or one no prompt can put into words, is denied.
  PermissionAnswer decide(const std::optional<std::string>& site,
                          const PermissionKinds& kinds) const;
  // The user's answer to a prompt, for each of its kinds. A prompt closed without an answer is
  // not remembered: the next request asks again.
  void remember(const std::string& site, const PermissionKinds& kinds, bool allowed);

 private:
  // (site, kind) -> allowed
  std::map<std::pair<std::string, int>, bool> answers_;
};

}  // namespace kestrav::platform
