#include "bridge/message_form.h"

#include <limits>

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

void read_options(const json& message, InvokeMessage& out) {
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
  for (const auto& [name, value] : headers->items()) {
    if (!value.is_string()) {
      fail("member `options.headers` entry `" + name + "` must be a string, found " +
           value.type_name());
    }
    const auto& text = value.get_ref<const std::string&>();
    if (!is_http_token(name)) {
      fail("`options.headers` holds an invalid header name `" + name + "` (value `" + text + "`)");
    }
    if (!http::is_visible_ascii(text)) {
      fail("`options.headers` holds an invalid value `" + text + "` for header `" + name + "`");
    }
    out.headers.append(name, text);
  }
}
// Looks for a top-level member "error" holding an unsigned 32-bit number, and stops there.
class ErrorIdFinder : public nlohmann::json_sax<json> {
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
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    key_is_error_ = depth_ == 1 && name == "error";
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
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
  json::sax_parse(text.substr(0, kHostMessageHead), &finder, json::input_format_t::json,
                  /*strict=*/false);
  return finder.found;
}

Result<InvokeMessage> parse_invoke_message(std::string_view text, std::stop_token stop) {
  auto parsed = parse_json_text(text, std::move(stop));
  if (!parsed) {
    return Failure{parsed.error()};
  }
  json& message = *parsed;
  try {
    if (!message.is_object()) {
      fail(std::string("expected an object, found ") + message.type_name());
    }
    InvokeMessage out;
    out.command_key = text_member(message, "cmd");
    out.callback_id = id_member(message, "callback");
    out.error_id = id_member(message, "error");
    member(message, "payload");
    out.payload = std::move(message["payload"]);
    read_options(message, out);
    out.invoke_key = text_member(message, "__KESTRAV_INVOKE_KEY__");
    return out;
  } catch (const MessageError& error) {
    return Failure{error.text};
  }
}

}  // namespace kestrav::bridge
