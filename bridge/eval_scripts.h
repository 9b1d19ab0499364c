#pragma once
// The script texts the native side evaluates in a page to deliver results.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrav::bridge {

inline constexpr std::string_view kChannelFetchKey = "plugin:__KESTRAV_CHANNEL__|fetch";
inline constexpr std::string_view kChannelIdHeader = "Kestrav-Channel-Id";

// "window.__KESTRAV_INTERNALS__.runCallback(<id>, <value>)"
std::string callback_call(std::uint32_t id, std::string_view value);

// A JSON text as a script value. Large objects and arrays go through the JSON literal form so the
// page parses them with its JSON parser instead of the script compiler.
std::string json_value(std::string_view json_text);

// "[1,2,3]"
std::string byte_array(std::string_view bytes);
// "new Uint8Array([1,2,3]).buffer"
std::string bytes_value(std::string_view bytes);

std::string indexed_json_message(std::string_view json_text, std::uint32_t index);
std::string indexed_bytes_message(std::string_view bytes, std::uint32_t index);
std::string indexed_end_marker(std::uint32_t index);

// Tells the page to fetch a held result over the request form and hand it to the callback.
std::string fetch_script(std::uint32_t callback_id, std::uint32_t data_id);
std::string indexed_fetch_script(std::uint32_t callback_id, std::uint32_t data_id,
                                 std::uint32_t index);

// "console.error(<failure text as a JSON string>)"
std::string console_error(std::string_view text);

}  // namespace kestrav::bridge
