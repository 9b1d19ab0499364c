#include "bridge/eval_scripts.h"

#include <nlohmann/json.hpp>

#include "base/json_literal.h"

namespace kestrav::bridge {

namespace {
constexpr std::size_t kJsonLiteralAbove = 10240;
// Page engines cap string lengths; a literal this long could not be built in the page.
constexpr std::size_t kJsonLiteralLimit = (std::size_t{1} << 30) - 2;

constexpr std::string_view kRunCallback = "window.__KESTRAV_INTERNALS__.runCallback(";

std::string fetch_prefix(std::uint32_t data_id) {
  std::string out = "window.__KESTRAV_INTERNALS__.invoke('";
  out += kChannelFetchKey;
  out += "', null, { headers: { '";
  out += kChannelIdHeader;
  out += "': '";
  out += std::to_string(data_id);
  out += "' } }).then((response) => ";
  return out;
}
}  // namespace

std::string callback_call(std::uint32_t id, std::string_view value) {
  std::string out;
  out.reserve(kRunCallback.size() + 14 + value.size());
  out += kRunCallback;
  out += std::to_string(id);
  out += ", ";
  out += value;
  out += ')';
  return out;
}

std::string json_value(std::string_view json_text) {
  bool container = !json_text.empty() && (json_text[0] == '{' || json_text[0] == '[');
  if (container && json_text.size() > kJsonLiteralAbove &&
      json_literal_size(json_text) < kJsonLiteralLimit) {
    return json_literal(json_text);
  }
  return std::string(json_text);
}

std::string byte_array(std::string_view bytes) {
  std::string out;
  out.reserve(2 + bytes.size() * 4);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) {
      out += ',';
    }
    out += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  out += ']';
  return out;
}

std::string bytes_value(std::string_view bytes) {
  return "new Uint8Array(" + byte_array(bytes) + ").buffer";
}

std::string indexed_json_message(std::string_view json_text, std::uint32_t index) {
  return "{ message: " + json_value(json_text) + ", index: " + std::to_string(index) + " }";
}

std::string indexed_bytes_message(std::string_view bytes, std::uint32_t index) {
  return "{ message: " + bytes_value(bytes) + ", index: " + std::to_string(index) + " }";
}

std::string indexed_end_marker(std::uint32_t index) {
  return "{ end: true, index: " + std::to_string(index) + " }";
}

std::string fetch_script(std::uint32_t callback_id, std::uint32_t data_id) {
  return fetch_prefix(data_id) + callback_call(callback_id, "response") + ").catch(console.error)";
}

std::string indexed_fetch_script(std::uint32_t callback_id, std::uint32_t data_id,
                                 std::uint32_t index) {
  std::string message = "{ message: response, index: " + std::to_string(index) + " }";
  return fetch_prefix(data_id) + callback_call(callback_id, message) + ").catch(console.error)";
}

std::string console_error(std::string_view text) {
  return "console.error(" +
         nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
}

}  // namespace kestrav::bridge
