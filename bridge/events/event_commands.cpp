#include "bridge/events/event_commands.h"

#include <exception>
#include <limits>
#include <stdexcept>
#include <string>

#include "bridge/arguments.h"
#include "bridge/events/event_name.h"
#include "bridge/events/event_target.h"

namespace kestrav::bridge {

namespace {

Result<std::string> read_event_name(const Arguments& args) {
  constexpr std::string_view key = "event";
  auto value = args.required(key);
  if (!value.ok()) {
    return Failure{value.error()};
  }
  const nlohmann::json& name = **value;
  if (!name.is_string()) {
    return Failure{args.invalid(key, std::string("expected a string, got ") + name.type_name())};
  }
  if (!is_valid_event_name(name.get_ref<const std::string&>())) {
    return Failure{args.invalid(key, kEventNameReason)};
  }
  return name.get<std::string>();
}

Result<EventTarget> read_target(const Arguments& args) {
  constexpr std::string_view key = "target";
  auto value = args.required(key);
  if (!value.ok()) {
    return Failure{value.error()};
  }
  std::string reason;
  auto target = event_target_from_json(**value, reason);
  if (!target) {
    return Failure{args.invalid(key, reason)};
  }
  return std::move(*target);
}

Result<std::uint32_t> read_u32(const Arguments& args, std::string_view key) {
  auto value = args.required(key);
  if (!value.ok()) {
    return Failure{value.error()};
  }
  const nlohmann::json& number = **value;
  if (!number.is_number_unsigned() ||
      number.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return Failure{args.invalid(
        key, "expected an unsigned 32-bit integer, got " +
                 number.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))};
  }
  return number.get<std::uint32_t>();
}

// The payload, null when absent. Read after the event name, which already refused a bytes body.
nlohmann::json read_payload(const Arguments& args) {
  auto value = args.optional("payload");
  return value.ok() && *value != nullptr ? **value : nlohmann::json(nullptr);
}

constexpr std::string_view kNull = "null";

void listen(EventChannel& channel, Invocation& call, const Arguments& args) {
  auto event = read_event_name(args);
  if (!event.ok()) {
    return call.responder.respond(InvokeResult::error(event.error()));
  }
  auto target = read_target(args);
  if (!target.ok()) {
    return call.responder.respond(InvokeResult::error(target.error()));
  }
  auto handler = read_u32(args, "handler");
  if (!handler.ok()) {
    return call.responder.respond(InvokeResult::error(handler.error()));
  }
  std::uint32_t id = 0;
  try {
    id = channel.listen(call.webview, *event, *target, *handler);
  } catch (const std::runtime_error& failure) {
    return call.responder.respond(InvokeResult::error(failure.what()));
  }
  call.responder.respond(InvokeResult::json(std::to_string(id)));
}

void unlisten(EventChannel& channel, Invocation& call, const Arguments& args) {
  auto event = read_event_name(args);
  if (!event.ok()) {
    return call.responder.respond(InvokeResult::error(event.error()));
  }
  auto id = read_u32(args, "eventId");
  if (!id.ok()) {
    return call.responder.respond(InvokeResult::error(id.error()));
  }
  channel.unlisten(*event, *id);
  call.responder.respond(InvokeResult::json(std::string(kNull)));
}

void emit(EventChannel& channel, Invocation& call, const Arguments& args, bool with_target) {
  std::optional<EventTarget> target;
  if (with_target) {
    auto read = read_target(args);
    if (!read.ok()) {
      return call.responder.respond(InvokeResult::error(read.error()));
    }
    target = *read;
  }
  auto event = read_event_name(args);
  if (!event.ok()) {
    return call.responder.respond(InvokeResult::error(event.error()));
  }
  const nlohmann::json payload = read_payload(args);
  try {
    if (target) {
      channel.emit_to(*target, *event, payload);
    } else {
      channel.emit(*event, payload);
    }
  } catch (const std::exception& failure) {
    return call.responder.respond(InvokeResult::error(failure.what()));
  }
  call.responder.respond(InvokeResult::json(std::string(kNull)));
}

void run(EventChannel& channel, Invocation& call) {
  const Arguments args(call.command, call.request.body);
  if (call.command == "listen") {
    listen(channel, call, args);
  } else if (call.command == "unlisten") {
    unlisten(channel, call, args);
  } else if (call.command == "emit") {
    emit(channel, call, args, false);
  } else if (call.command == "emit_to") {
    emit(channel, call, args, true);
  } else {
    call.responder.respond(InvokeResult::error("Command " + call.command + " not found"));
  }
}

}  // namespace

CommandFamily event_family(std::shared_ptr<EventChannel> channel) {
  return {
      .name = "event",
      .commands = {"listen", "unlisten", "emit", "emit_to"},
      .handler = [channel = std::move(channel)](Invocation call) { run(*channel, call); },
  };
}

}  // namespace kestrav::bridge
