#pragma once
// The core command families, registered by name with the commands they know.

#include <map>
#include <string>
#include <vector>

#include "bridge/command_family.h"
#include "context/permissions.h"

namespace kestrav::bridge {

// app, event, image, menu, path, resources, webview and window, each knowing the commands its
// manifest ("core:" + name) has an "allow-" permission for. The tray family has a manifest but is
// not registered. Knowing the commands tells a granted call of one apart from a call of nothing,
// but none is carried out in this build: each answers that it is not implemented, and the access
// table grants none of them.
std::vector<CommandFamily> core_families(const std::map<std::string, Manifest>& manifests);

}  // namespace kestrav::bridge
