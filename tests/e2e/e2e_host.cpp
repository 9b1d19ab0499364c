// The program's own start-up and run path with a test context: the main window shows the page
// whose address is the only argument.

#include <cstdio>

#include "context/context.h"
#include "shell/run.h"
#include "src/startup.h"
#include "src/threads.h"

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
      .run = [](kestrav::AppBuilder builder,
                kestrav::Context context) -> std::optional<std::string> {
        return kestrav::run(std::move(builder), std::move(context));
      },
  });
}
