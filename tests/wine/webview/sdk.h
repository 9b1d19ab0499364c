#pragma once
// The SDK's interfaces, and the generated classes that answer E_NOTIMPL for all of their methods.

#include <windows.h>

#include <objidl.h>
#include <ole2.h>

// clang-format off
#include <WebView2.h>
#include "unimplemented.h"
// clang-format on
