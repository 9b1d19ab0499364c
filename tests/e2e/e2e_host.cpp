// The program's own start-up and run path with a test context: the main window shows the page
// whose address is the first argument. With --orphan-window a second window names a parent that
// does not exist, which fails the setup; with --incognito the main window keeps nothing on disk.

#include <cstdio>
#include <string_view>

#include "context/context.h"
#include "shell/run.h"
#include "src/startup.h"
#include "src/threads.h"

int main(int argc, char** argv) {
  const bool orphan = argc == 3 && std::string_view(argv[2]) == "--orphan-window";
  const bool incognito = argc == 3 && std::string_view(argv[2]) == "--incognito";
  if (argc != 2 && !orphan && !incognito) {
    std::fprintf(stderr, "usage: %s PAGE_URL [--orphan-window | --incognito]\n", argv[0]);
    return 2;
  }
  const std::string page = argv[1];
  kestrav::prepare_main_thread();
  return kestrav::start({
      .assets = {},
      .build_context =
          [&page, orphan, incognito](kestrav::assets::EmbeddedAssets assets) {
            kestrav::CompiledTexts texts = kestrav::this_build_texts();
            texts.hosted_url = page;
            kestrav::Context context = kestrav::build_context(assets, texts);
            if (incognito) {
              auto config = std::make_shared<kestrav::Config>(*context.config);
              config->app.windows.front().incognito = true;
              context.config = config;
            }
            if (orphan) {
              auto config = std::make_shared<kestrav::Config>(*context.config);
              kestrav::WindowConfig window = config->app.windows.front();
              window.label = "orphan";
              window.parent = "nobody";
              config->app.windows.push_back(window);
              context.config = config;
            }
            return context;
          },
      .run_on_new_thread = kestrav::run_on_new_thread,
      .run = kestrav::run,
  });
}
