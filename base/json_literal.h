#pragma once
#include <string>
#include <string_view>

namespace kestrav {

// Embeds a JSON text in page script so the page parses it with its JSON parser rather than the
// script compiler: "JSON.parse('" + text with '\' and '\'' escaped + "')".
std::string json_literal(std::string_view json_text);

// Length json_literal() would produce, without building it.
std::size_t json_literal_size(std::string_view json_text);

}  // namespace kestrav
