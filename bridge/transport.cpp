#include "bridge/transport.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>

#include "bridge/channel_family.h"
#include "bridge/eval_scripts.h"
#include "bridge/input_limits.h"
#include "bridge/message_form.h"
#include "bridge/request_form.h"
#include "bridge/responders.h"
#include "bridge/unused_json_body.h"

namespace kestrav::bridge {

namespace {
constexpr std::string_view kFamilyPrefix = "plugin:";

struct CommandKey {
  bool family_request = false;
  std::string_view family;
  std::string_view command;
};

CommandKey split_command_key(std::string_view key) {
  if (!key.starts_with(kFamilyPrefix)) {
    return {};
  }
  std::string_view rest = key.substr(kFamilyPrefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos) {
    return {true, rest, {}};
  }
  std::string_view command = rest.substr(bar + 1);
  return {true, rest.substr(0, bar), command.substr(0, command.find('|'))};
}

// A page can send mismatches as fast as it likes: the first few are told one by one, then one
// line counts them and the rest go untold.
constexpr std::size_t kToldMismatches = 5;

// Hands what `parse` makes to `finish`: at once for a short text, after a trip through the
// background for a long one. False, with neither called, when the background refuses the text.
template <class Parse, class Finish>
bool parse_then(const BackgroundWork& background, std::string_view webview_label,
                std::size_t text_size, Parse parse, Finish finish) {
  if (!background || text_size < kParseInBackgroundFrom) {
    finish(parse(std::stop_token()));
    return true;
  }
  auto value = std::make_shared<std::optional<std::invoke_result_t<Parse&, std::stop_token>>>();
  return background(
      webview_label, text_size,
      [value, parse = std::move(parse)](std::stop_token stop) mutable {
        value->emplace(parse(std::move(stop)));
      },
      [value, finish = std::move(finish)]() mutable { finish(std::move(**value)); });
}

// A message that cannot be read: the page's console hears of it, and its promise settles
// whenever the message shows which handler hears failures.
void report_unreadable_message(const std::string& failure, std::optional<std::uint32_t> error_id,
                               WebViewRef& webview) {
  webview.evaluate_script(console_error(failure));
  if (error_id) {
    webview.evaluate_script(callback_call(
        *error_id,
        nlohmann::json(failure).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  }
}

// The request form's answer to a text that was not parsed.
http::Response waiting_texts_answer() {
  return http::text_response(500, too_many_waiting_texts_text());
}
}  // namespace

Transport::Transport(TransportConfig config)
    : invoke_key_(std::move(config.invoke_key)),
      authoriser_(std::move(config.access_table)),
      origins_(std::move(config.origin_rules)),
      find_webview_(std::move(config.find_webview)),
      app_commands_(std::move(config.app_commands)),
      parse_in_background_(std::move(config.parse_in_background)),
      post_to_main_(std::move(config.post_to_main)),
      background_room_(std::move(config.background_room)),
      data_queue_(std::make_shared<ChannelDataQueue>()) {
  register_family(channel_family(data_queue_));
}

void Transport::register_family(CommandFamily family) {
  std::string name = family.name;
  families_.insert_or_assign(std::move(name), std::move(family));
}

bool Transport::navigation_allowed(std::string_view url) const {
  for (const auto& [name, family] : families_) {
    if (family.on_navigation && !family.on_navigation(url)) {
      return false;
    }
  }
  return true;
}

void Transport::handle_ipc_request(http::Request request, std::string_view webview_label,
                                   http::Respond respond) {
  http::Respond answer = [respond = std::move(respond)](http::Response response) {
    add_access_control_headers(response);
    respond(std::move(response));
  };
  if (request.method == "OPTIONS") {
    answer(options_answer());
    return;
  }
  if (request.method != "POST") {
    answer(http::text_response(405, "only POST and OPTIONS are allowed"));
    return;
  }
  auto webview = find_webview_(webview_label);
  if (!webview) {
    answer(http::text_response(500, "failed to acquire webview reference"));
    return;
  }
  // Answers by script belong to the document that asked, never to one that replaced it.
  webview = webview->bind_to_current_document();
  auto head = read_request_head(request, origin_headers_);
  if (!head) {
    answer(http::text_response(500, head.error()));
    return;
  }
  // Checked here rather than with the message form's: a body is not worth reading for a request
  // that will be dropped.
  if ((*head).request.invoke_key != invoke_key_) {
    report_invoke_key_mismatch();
    return;
  }
  const BodyKind kind = (*head).body_kind;
  Authorisation authorisation = authorise((*head).request, *webview);
  const BodyReading reading = body_reading(kind, authorisation.allowed);
  // Shared: the answer is still needed when the background refuses the text.
  auto answer_once = std::make_shared<http::Respond>(std::move(answer));
  if (reading == BodyReading::check_in_pieces) {
    const bool taken = check_unused_json_body(
        http::take_body_pieces(request), kParseInBackgroundFrom, parse_in_background_,
        post_to_main_, webview_label,
        [this, head = std::move(*head), authorisation = std::move(authorisation),
         webview = std::move(webview), answer_once](std::optional<std::string> failure) mutable {
          finish_ipc_request(failure ? Result<InvokeBody>(Failure{std::move(*failure)})
                                     : Result<InvokeBody>(InvokeBody{}),
                             std::move(head), std::move(authorisation), std::move(webview),
                             std::move(*answer_once));
        });
    if (!taken) {
      (*answer_once)(waiting_texts_answer());
    }
    return;
  }
  auto body = take_request_body(
      request, kind, reading == BodyReading::count ? http::BodyUse::count : http::BodyUse::keep);
  if (!body) {
    (*answer_once)(http::text_response(500, body.error()));
    return;
  }
  // Raw bytes are not read through, whatever their size.
  const std::size_t text_size = kind == BodyKind::json ? (*body).size() : 0;
  const bool taken = parse_then(
      parse_in_background_, webview_label, text_size,
      [body = std::move(*body), kind](std::stop_token stop) mutable {
        return parse_request_body(std::move(body), kind, std::move(stop));
      },
      [this, head = std::move(*head), authorisation = std::move(authorisation),
       webview = std::move(webview), answer_once](Result<InvokeBody> parsed) mutable {
        finish_ipc_request(std::move(parsed), std::move(head), std::move(authorisation),
                           std::move(webview), std::move(*answer_once));
      });
  if (!taken) {
    (*answer_once)(waiting_texts_answer());
  }
}

void Transport::finish_ipc_request(Result<InvokeBody> body, RequestHead head,
                                   Authorisation authorisation, std::shared_ptr<WebViewRef> webview,
                                   http::Respond answer) {
  if (!body) {
    answer(http::text_response(500, body.error()));
    return;
  }
  head.request.body = std::move(*body);
  dispatch(std::move(head.request), std::move(authorisation), std::move(webview),
           request_form_responder(std::move(answer)));
}

void Transport::handle_host_message(HostMessage message, std::string_view webview_label,
                                    std::string_view sender_address) {
  auto webview = find_webview_(webview_label);
  if (!webview) {
    return;
  }
  // Nothing can be answered to a sender without an address: its text is not worth reading.
  auto page_url = sender_addresses_.parse(sender_address);
  if (!page_url) {
    return;
  }
  webview = webview->bind_to_current_document();
  const SharedText text = message.text;
  if (message.unread) {
    finish_host_message({Failure{too_many_waiting_texts_text()}, find_error_id(*text)},
                        std::move(webview));
    return;
  }
  // A text over the bound, cut by the backend or not, is refused without a trip through the
  // background, so it holds none of the budget for waiting texts.
  const bool too_large = message.cut || text->size() > kMaxJsonText;
  const std::size_t text_size = too_large ? 0 : text->size();
  const bool taken = parse_then(
      parse_in_background_, webview_label, text_size,
      [message = std::move(message),
       page_url = std::move(*page_url)](std::stop_token stop) mutable {
        return read_host_message(std::move(message), std::move(page_url), std::move(stop));
      },
      [this, webview](ReadMessage read) mutable {
        finish_host_message(std::move(read), std::move(webview));
      });
  if (!taken) {
    finish_host_message({Failure{too_many_waiting_texts_text()}, find_error_id(*text)},
                        std::move(webview));
  }
}

bool Transport::room_for_host_message(std::string_view webview_label, std::size_t bytes) const {
  return !parse_in_background_ || bytes < kParseInBackgroundFrom || bytes > kMaxJsonText ||
         !background_room_ || background_room_(webview_label, bytes);
}

void Transport::finish_host_message(ReadMessage read, std::shared_ptr<WebViewRef> webview) {
  if (!read.message) {
    report_unreadable_message(read.message.error(), read.error_id, *webview);
    return;
  }
  InvokeMessage& message = *read.message;
  InvokeRequest& request = message.request;
  if (request.invoke_key != invoke_key_) {
    report_invoke_key_mismatch();
    return;
  }
  Authorisation authorisation = authorise(request, *webview);
  // Built only now: a refused request never needs them.
  if (authorisation.allowed) {
    if (auto failure = read_message_headers(message)) {
      report_unreadable_message(*failure, request.error_id, *webview);
      return;
    }
  }
  const bool use_channel =
      request.command_key != kChannelFetchKey && !message.custom_protocol_ipc_blocked;
  Responder responder = message_form_responder(webview, data_queue_, request.callback_id,
                                               request.error_id, use_channel);
  dispatch(std::move(request), std::move(authorisation), std::move(webview), std::move(responder));
}

void Transport::report_invoke_key_mismatch() {
  ++key_mismatches_;
  if (key_mismatches_ <= kToldMismatches) {
    std::fputs("IPC request dropped: its invoke key does not match this run's key\n", stderr);
  } else if (key_mismatches_ == kToldMismatches + 1) {
    const std::string line = "IPC request dropped: its invoke key does not match this run's key (" +
                             std::to_string(key_mismatches_) +
                             " such requests so far; later ones are not reported)\n";
    std::fputs(line.c_str(), stderr);
  }
}

Authorisation Transport::authorise(const InvokeRequest& request, const WebViewRef& webview) const {
  return authoriser_.authorise(request.command_key, webview, origins_.classify(request.page_url));
}

void Transport::dispatch(InvokeRequest request, Authorisation authorisation,
                         std::shared_ptr<WebViewRef> webview, Responder responder) {
  if (!authorisation.allowed) {
    responder.respond(InvokeResult::error(std::move(authorisation.refusal)));
    return;
  }
  CommandKey key = split_command_key(request.command_key);
  if (!key.family_request) {
    if (!app_commands_) {
      responder.respond(InvokeResult::error("Command " + request.command_key + " not found"));
      return;
    }
    std::string command = request.command_key;
    app_commands_(Invocation{std::move(command), std::move(request), std::move(webview),
                             std::move(authorisation.entries), data_queue_, std::move(responder)});
    return;
  }
  auto family = families_.find(key.family);
  if (family == families_.end() || !family->second.knows(key.command)) {
    responder.respond(InvokeResult::error("Command " + std::string(key.command) + " not found"));
    return;
  }
  std::string command(key.command);
  family->second.handler(Invocation{std::move(command), std::move(request), std::move(webview),
                                    std::move(authorisation.entries), data_queue_,
                                    std::move(responder)});
}

}  // namespace kestrav::bridge
