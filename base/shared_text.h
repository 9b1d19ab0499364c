#pragma once
// A text shared between threads without copying, whoever allocated it.

#include <memory>
#include <string>
#include <string_view>

namespace kestrav {

// The characters stay valid as long as any copy of the pointer lives.
using SharedText = std::shared_ptr<const std::string_view>;

SharedText share_text(std::string text);

// `text` lies in memory that `owner` keeps alive (an engine's buffer, for example).
SharedText share_text(std::shared_ptr<const void> owner, std::string_view text);

}  // namespace kestrav
