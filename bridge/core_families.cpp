#include "bridge/core_families.h"

#include <string_view>

namespace kestrav::bridge {

namespace {
constexpr std::string_view kRegistered[] = {"app",  "event",     "image",   "menu",
                                            "path", "resources", "webview", "window"};

std::vector<std::string> allowed_commands(const Manifest& manifest) {
  std::vector<std::string> commands;
  for (const auto& [identifier, permission] : manifest.permissions) {
    if (identifier.starts_with("allow-")) {
      commands.insert(commands.end(), permission.allowed_commands.begin(),
                      permission.allowed_commands.end());
    }
  }
  return commands;
}

void not_implemented(Invocation call) {
  call.responder.respond(InvokeResult::error("Command " + call.command + " is not implemented"));
}
}  // namespace

std::vector<CommandFamily> core_families(const std::map<std::string, Manifest>& manifests) {
  std::vector<CommandFamily> families;
  for (std::string_view name : kRegistered) {
    auto manifest = manifests.find("core:" + std::string(name));
    families.push_back({
        .name = std::string(name),
        .commands = manifest == manifests.end() ? std::vector<std::string>()
                                                : allowed_commands(manifest->second),
        .handler = not_implemented,
    });
  }
  return families;
}

}  // namespace kestrav::bridge
