// The program's run path with a test context for the page bridge: the event family is granted
// to pages of 127.0.0.1, and the application answers "large_result" with a JSON object of at
// least the requested size, and "answer_later" with "late" after the requested milliseconds, from
// a thread of its own; "echo" answers its payload as it came; "whence" prints its payload's "tag"
// in JSON and the address it was credited to, as one line "whence TAG ADDRESS". Arguments: the
// address of the page to show, then optionally "https-scheme" for the shell's schemes in their
// https form, or "translucent-background" for a window whose background colour is half transparent.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "context/context.h"
#include "shell/run.h"
#include "src/startup.h"
#include "src/threads.h"

namespace {

void test_command(kestrav::bridge::Invocation call) {
  using kestrav::bridge::InvokeResult;
  const auto* body = kestrav::bridge::json_body(call.request.body);
  if (call.command == "answer_later" && body != nullptr && (*body)["ms"].is_number_unsigned()) {
    std::thread([responder = std::move(call.responder),
                 wait = std::chrono::milliseconds((*body)["ms"].get<unsigned>())]() mutable {
      std::this_thread::sleep_for(wait);
      responder.respond(InvokeResult::json("\"late\""));
    }).detach();
    return;
  }
  if (call.command == "echo" && body != nullptr) {
    call.responder.respond(InvokeResult::json(body->dump()));
    return;
  }
  if (call.command == "whence" && body != nullptr && body->is_object() && body->contains("tag")) {
    std::printf("whence %s %s\n", body->at("tag").dump().c_str(),
                call.request.page_url.href().c_str());
    std::fflush(stdout);
    call.responder.respond(InvokeResult::json("null"));
    return;
  }
  if (call.command != "large_result" || body == nullptr || !(*body)["size"].is_number_unsigned()) {
    call.responder.respond(InvokeResult::error("Command " + call.command + " not found"));
    return;
  }
  const nlohmann::json result{{"data", std::string((*body)["size"].get<std::size_t>(), 'x')}};
  call.responder.respond(InvokeResult::json(result.dump()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string option = argc == 3 ? argv[2] : "";
  const bool https_scheme = option == "https-scheme";
  const bool translucent = option == "translucent-background";
  if (argc != 2 && !https_scheme && !translucent) {
    std::fprintf(stderr, "usage: %s PAGE_URL [https-scheme | translucent-background]\n", argv[0]);
    return 2;
  }
  const std::string page = argv[1];
  kestrav::prepare_main_thread();
  return kestrav::start({
      .assets = {},
      .build_context =
          [&page, https_scheme, translucent](kestrav::assets::EmbeddedAssets assets) {
            kestrav::CompiledTexts texts = kestrav::this_build_texts();
            texts.hosted_url = page;
            kestrav::Context context = kestrav::build_context(assets, texts);
            auto config = std::make_shared<kestrav::Config>(*context.config);
            config->app.windows.at(0).use_https_scheme = https_scheme;
            if (translucent) {
              config->app.windows.at(0).background_color = kestrav::Color{32, 64, 96, 128};
            }
            context.config = std::move(config);
            for (const char* command : {"listen", "unlisten", "emit", "emit_to"}) {
              context.permissions.access_table
                  .allowed_commands[std::string("plugin:event|") + command] = {
                  kestrav::AccessEntry{.context = kestrav::RemoteContext{"http://127.0.0.1:*"},
                                       .window_patterns = {"main"},
                                       .webview_patterns = {"main"},
                                       .scope = std::nullopt}};
            }
            return context;
          },
      .run_on_new_thread = kestrav::run_on_new_thread,
      .run =
          [](kestrav::AppBuilder builder, kestrav::Context context) {
            builder.set_command_handler(test_command);
            return kestrav::run(std::move(builder), std::move(context));
          },
  });
}
