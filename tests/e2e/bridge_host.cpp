// The program's start-up and run path with a test context whose main window shows the page named
// by the first argument. The run's invoke key is handed to that page in the address's fragment,
// standing in for the page bridge that will carry it; nothing else learns it.

#include <cctype>
#include <cstdio>
#include <string>

#include "context/context.h"
#include "shell/run.h"
#include "src/startup.h"
#include "src/threads.h"

namespace {
// Every character but letters and digits as "%XX", so that the page reads the key back with
// decodeURIComponent whatever the URL parser would have kept.
std::string encode_component(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PAGE_URL\n", argv[0]);
    return 2;
  }
  const std::string page = argv[1];
  kestrav::name_main_thread();
  return kestrav::start({
      .assets = {},
      .build_context =
          [&page](kestrav::assets::EmbeddedAssets assets) {
            kestrav::CompiledTexts texts = kestrav::this_build_texts();
            texts.hosted_url = page;
            return kestrav::build_context(assets, texts);
          },
      .run_on_new_thread = kestrav::run_on_new_thread,
      .run = [&page](kestrav::AppBuilder builder,
                     kestrav::Context context) -> std::optional<std::string> {
        auto config = std::make_shared<kestrav::Config>(*context.config);
        config->app.windows.front().url =
            kestrav::Url::parse(page + "#" + encode_component(builder.invoke_key())).value();
        context.config = config;
        return kestrav::run(std::move(builder), std::move(context));
      },
  });
}
