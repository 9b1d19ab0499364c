#pragma once
#include "assets/embedded_assets.h"

namespace kestrav::assets {

// This build's asset set (the redirect page), generated from assets/frontend/ and the hosted
// address. The returned table refers to constant data that lives as long as the program.
EmbeddedAssets compiled_assets();

}  // namespace kestrav::assets
