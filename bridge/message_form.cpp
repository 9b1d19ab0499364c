#include "bridge/message_form.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "bridge/input_head.h"
#include "bridge/input_limits.h"
#include "bridge/json_text.h"
#include "bridge/mime_type.h"

namespace kestrav::bridge {

namespace {
using nlohmann::json;

// A failure while reading one member; carries the page's text.
struct MessageError {
  std::string text;
};

[[noreturn]] void fail(std::string text) {
  throw MessageError{"invalid IPC message: " + std::move(text)};
}

const json& member(const json& object, std::string_view name) {
  auto found = object.find(name);
  if (found == object.end()) {
    fail("missing member `" + std::string(name) + "`");
  }
  return *found;
}

std::string text_member(const json& object, std::string_view name) {
  const json& value = member(object, name);
  if (!value.is_string()) {
    fail("member `" + std::string(name) + "` must be a string, found " + value.type_name());
  }
  return value.get<std::string>();
}

std::uint32_t id_member(const json& object, std::string_view name) {
  const json& value = member(object, name);
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  fail("member `" + std::string(name) + "` must be an unsigned 32-bit integer, found " +
       (value.is_number() ? value.dump() : std::string(value.type_name())));
}

// Where `options.headers` lies in the text, and how many entries it holds.
struct HeadersPlace {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::size_t entries = 0;
};

void read_options(const json& message, const HeadersPlace& place, const SharedText& text,
                  InvokeMessage& out) {
  auto options = message.find("options");
  if (options == message.end() || options->is_null()) {
    return;
  }
  if (!options->is_object()) {
    fail(std::string("member `options` must be an object or null, found ") + options->type_name());
  }
  if (auto blocked = options->find("customProtocolIpcBlocked"); blocked != options->end()) {
    if (!blocked->is_boolean()) {
      fail(std::string("member `options.customProtocolIpcBlocked` must be a boolean, found ") +
           blocked->type_name());
    }
    out.custom_protocol_ipc_blocked = blocked->get<bool>();
  }
  auto headers = options->find("headers");
  if (headers == options->end()) {
    return;
  }
  if (!headers->is_object()) {
    fail(std::string("member `options.headers` must be an object, found ") + headers->type_name());
  }
  if (place.entries > kMaxMessageHeaders) {
    fail("member `options.headers` holds more than " + std::to_string(kMaxMessageHeaders) +
         " headers");
  }
  if (place.length > kMaxMessageHeadersText) {
    fail("member `options.headers` is larger than " + std::to_string(kMaxMessageHeadersText) +
         " bytes");
  }
  out.headers = JsonText{text, place.offset, place.length};
}

void read_headers(const json& headers, http::Headers& out) {
  for (const auto& [name, value] : headers.items()) {
    if (!value.is_string()) {
      fail("member `options.headers` entry `" + input_head(name) + "` must be a string, found " +
           value.type_name());
    }
    const auto& text = value.get_ref<const std::string&>();
    if (!is_http_token(name)) {
      fail("`options.headers` holds an invalid header name `" + input_head(name) + "` (value `" +
           input_head(text) + "`)");
    }
    if (!http::is_visible_ascii(text)) {
      fail("`options.headers` holds an invalid value `" + input_head(text) + "` for header `" +
           input_head(name) + "`");
    }
    out.append(name, text);
  }
}
// Reads a message's text through, keeping a copy of its top level that holds only the members
// read above (a container anywhere else is kept empty, for its type) and the payload's place.
class MemberReader final : public JsonEvents {
 public:
  explicit MemberReader(std::string_view text) : text_(text) {}

  json message;
  std::size_t payload_offset = 0;
  std::size_t payload_length = 0;
  HeadersPlace headers;

  bool null() override { return scalar(nullptr); }
  bool boolean(bool value) override { return scalar(value); }
  bool number_integer(number_integer_t value) override { return scalar(value, 1); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(value, 1); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(value, 1); }
  bool string(string_t& value) override {
    // Copied only when read: the payload or a top level that is a text can be most of the text.
    return scalar(kept_.empty() || at_payload() ? json(json::value_t::string) : json(value));
  }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (depth_ == kept_.size()) {
      key_ = name;
      if (at_payload()) {
        payload_offset = value_start(taken());
      }
      // A later `options`, or `headers` in it, replaces the earlier.
      if (kept_.size() == 1 && key_ == "options") {
        headers = {};
      }
      if (at_headers()) {
        headers = {.offset = value_start(taken()), .length = 0, .entries = 0};
      }
    } else if (in_headers_ && depth_ == 3) {
      ++headers.entries;
    }
    return true;
  }

 private:
  static constexpr std::array<std::string_view, 6> kTopMembers = {
      "cmd", "callback", "error", "payload", "options", "__KESTRAV_INVOKE_KEY__"};

  bool at_payload() const { return kept_.size() == 1 && depth_ == 1 && key_ == "payload"; }
  // Only `options` is read into at the top level.
  bool at_headers() const { return kept_.size() == 2 && depth_ == 2 && key_ == "headers"; }

  // Past the colon after a key and the white space around it.
  std::size_t value_start(std::size_t at) const {
    at = text_.find_first_not_of(" \t\r\n", at);
    if (at != std::string_view::npos && text_[at] == ':') {
      at = text_.find_first_not_of(" \t\r\n", at + 1);
    }
    return at == std::string_view::npos ? text_.size() : at;
  }

  // Where the value now starting is kept, or nullptr when it is not read.
  json* slot() {
    if (depth_ != kept_.size()) {
      return nullptr;
    }
    if (kept_.empty()) {
      return &message;
    }
    const std::size_t level = kept_.size();
    const bool wanted = (level == 2 && (key_ == "customProtocolIpcBlocked" || key_ == "headers")) ||
                        (level == 1 && std::ranges::find(kTopMembers, key_) != kTopMembers.end());
    return wanted ? &(*kept_.back())[key_] : nullptr;
  }

  // Whether a container in this slot is read into: the top level and `options`. The headers are
  // left in the text, as a page can send many.
  bool read_into(bool object) const {
    return object && (kept_.empty() || (kept_.size() == 1 && key_ == "options"));
  }

  // `past_end`: a number's token ends one character before what the reader has taken.
  bool scalar(json value, std::size_t past_end = 0) {
    const bool payload = at_payload();
    if (payload) {
      payload_length = taken() - past_end - payload_offset;
    }
    if (json* kept = slot()) {
      *kept = payload ? json() : std::move(value);
    }
    return true;
  }

  bool open(json empty) {
    if (at_payload()) {
      in_payload_ = true;
    }
    if (at_headers()) {
      in_headers_ = true;
    }
    json* kept = slot();
    const bool object = empty.is_object();
    if (kept != nullptr) {
      *kept = std::move(empty);
      if (read_into(object)) {
        kept_.push_back(kept);
      }
    }
    ++depth_;
    return true;
  }

  bool close() {
    if (depth_ == kept_.size()) {
      kept_.pop_back();
    }
    --depth_;
    if (in_payload_ && depth_ == 1) {
      in_payload_ = false;
      payload_length = taken() - payload_offset;
    }
    if (in_headers_ && depth_ == 2) {
      in_headers_ = false;
      headers.length = taken() - headers.offset;
    }
    return true;
  }

  std::string_view text_;
  std::vector<json*> kept_;  // the containers read into, outermost first
  std::size_t depth_ = 0;
  std::string key_;  // the last key of the innermost container read into
  bool in_payload_ = false;
  bool in_headers_ = false;
};

// Looks for a top-level member "error" holding an unsigned 32-bit number, and stops there.
class ErrorIdFinder final : public JsonEvents {
 public:
  std::optional<std::uint32_t> found;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t number) override {
    if (key_is_error_ && depth_ == 1 && number <= std::numeric_limits<std::uint32_t>::max()) {
      found = static_cast<std::uint32_t>(number);
      return false;
    }
    return value();
  }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    key_is_error_ = depth_ == 1 && name == "error";
    return true;
  }

 private:
  bool value() {
    key_is_error_ = false;
    return true;
  }
  bool open() {
    ++depth_;
    return value();
  }
  bool close() {
    --depth_;
    return value();
  }

  std::size_t depth_ = 0;
  bool key_is_error_ = false;
};

}  // namespace

std::optional<std::uint32_t> find_error_id(std::string_view text) {
  ErrorIdFinder finder;
  read_json_events(text.substr(0, kHostMessageHead), finder, {},
                   JsonReading{.strict = false, .scan = false});
  return finder.found;
}

Result<InvokeMessage> parse_invoke_message(SharedText text, Url page_url, std::stop_token stop) {
  MemberReader reader(*text);
  if (auto failure = read_json_events(*text, reader, std::move(stop))) {
    return Failure{std::move(*failure)};
  }
  const json& message = reader.message;
  try {
    if (!message.is_object()) {
      fail(std::string("expected an object, found ") + message.type_name());
    }
    // In the order of the checks: a braced list is evaluated from left to right.
    InvokeMessage out{
        .request =
            {
                .command_key = text_member(message, "cmd"),
                .callback_id = id_member(message, "callback"),
                .error_id = id_member(message, "error"),
                .page_url = std::move(page_url),
                .body = (member(message, "payload"),
                         JsonText{text, reader.payload_offset, reader.payload_length}),
                .headers = {},
                .invoke_key = {},
            },
        .custom_protocol_ipc_blocked = false,
        .headers = {},
    };
    read_options(message, reader.headers, text, out);
    out.request.invoke_key = text_member(message, "__KESTRAV_INVOKE_KEY__");
    return out;
  } catch (const MessageError& error) {
    return Failure{error.text};
  }
}

std::optional<std::string> read_message_headers(InvokeMessage& message) {
  if (!message.headers.text) {
    return std::nullopt;
  }
  // Checked with the message, so it parses.
  Result<json> headers = parse_json_text(message.headers.view());
  if (!headers) {
    return headers.error();
  }
  try {
    read_headers(*headers, message.request.headers);
  } catch (const MessageError& error) {
    message.request.headers = {};
    return error.text;
  }
  return std::nullopt;
}

ReadMessage read_host_message(HostMessage message, Url page_url, std::stop_token stop) {
  if (message.cut || message.text->size() > kMaxJsonText) {
    return {Failure{message_too_large_text()}, find_error_id(*message.text)};
  }
  ReadMessage read{parse_invoke_message(message.text, std::move(page_url), std::move(stop)),
                   std::nullopt};
  if (!read.message) {
    read.error_id = find_error_id(*message.text);
  }
  return read;
}

}  // namespace kestrav::bridge
