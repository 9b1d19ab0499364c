#pragma once
// The drop target the engine registers on its content window.
#include "tests/wine/webview/sdk.h"

namespace standin {

// One object for the life of the process, so that a window's registered target can be told
// apart from the host's.
IDropTarget* engine_drop_target();

}  // namespace standin
