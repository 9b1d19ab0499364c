#pragma once
// One page request as the native side sees it, whichever form it came in, and its result.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/http.h"
#include "base/shared_text.h"
#include "base/url.h"

namespace kestrav::bridge {

// Raw bytes travel in a string so that HTTP bodies move in and out without conversion.
struct Bytes {
  std::string data;
  bool operator==(const Bytes&) const = default;
};

// A JSON body that has been checked but not built: the text it came in and its place there. Most
// requests are answered without their body being looked at.
struct JsonText {
  SharedText text;
  std::size_t offset = 0;
  std::size_t length = 0;

  std::string_view view() const { return text->substr(offset, length); }
  bool operator==(const JsonText& other) const { return view() == other.view(); }
};

using InvokeBody = std::variant<nlohmann::json, Bytes, JsonText>;

// The body's value, built in its place on first use; nullptr for raw bytes. The thread that
// handles the request calls it.
const nlohmann::json* json_body(InvokeBody& body);

struct LocalOrigin {
  bool operator==(const LocalOrigin&) const = default;
};
// Refers to the page URL of the request being handled; lives no longer than that request.
struct RemoteOrigin {
  const Url* page_url;
};
using RequestOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct InvokeRequest {
  std::string command_key;
  std::uint32_t callback_id = 0;
  std::uint32_t error_id = 0;
  Url page_url;
  InvokeBody body;
  http::Headers headers;
  std::string invoke_key;
};

class InvokeResult {
 public:
  enum class Kind { ok_json, ok_bytes, error };

  static InvokeResult json(std::string text) { return {Kind::ok_json, std::move(text), {}}; }
  static InvokeResult bytes(std::string data) { return {Kind::ok_bytes, std::move(data), {}}; }
  static InvokeResult error(nlohmann::json value) { return {Kind::error, {}, std::move(value)}; }

  Kind kind() const { return kind_; }
  // The JSON text or the bytes of a success.
  const std::string& body() const { return body_; }
  std::string take_body() { return std::move(body_); }
  const nlohmann::json& error_value() const { return error_; }

 private:
  InvokeResult(Kind kind, std::string body, nlohmann::json error)
      : kind_(kind), body_(std::move(body)), error_(std::move(error)) {}

  Kind kind_;
  std::string body_;
  nlohmann::json error_;
};

}  // namespace kestrav::bridge
