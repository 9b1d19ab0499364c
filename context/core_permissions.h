#pragma once
#include <map>
#include <string>

#include "context/permissions.h"

namespace kestrav {

// The ten family manifests of the core command families, by family key.
std::map<std::string, Manifest> core_manifests();

}  // namespace kestrav
