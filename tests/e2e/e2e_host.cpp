// The program's own start-up and run path with a test context: the main window shows the page
// whose address is the first argument. With --orphan-window a second window names a parent that
// does not exist, which fails the setup; with --incognito the main window keeps nothing on disk;
// with --mock-capture-devices the engine offers a camera and a microphone of its own making.

#include <webkit2/webkit2.h>

#include <cstdio>
#include <string_view>

#include "context/context.h"
#include "shell/run.h"
#include "src/startup.h"
#include "src/threads.h"

namespace {

void mock_devices_in(GtkWidget* widget) {
  if (WEBKIT_IS_WEB_VIEW(widget)) {
    webkit_settings_set_enable_mock_capture_devices(
        webkit_web_view_get_settings(WEBKIT_WEB_VIEW(widget)), TRUE);
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_foreach(
        GTK_CONTAINER(widget), [](GtkWidget* child, gpointer) { mock_devices_in(child); }, nullptr);
  }
}

// The web views are made inside the run; the pages ask for devices only after a click.
gboolean mock_capture_devices(gpointer) {
  GList* windows = gtk_window_list_toplevels();
  for (GList* window = windows; window != nullptr; window = window->next) {
    mock_devices_in(GTK_WIDGET(window->data));
  }
  g_list_free(windows);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view flag = argc == 3 ? argv[2] : "";
  const bool orphan = flag == "--orphan-window";
  const bool incognito = flag == "--incognito";
  if (argc != 2 && !orphan && !incognito && flag != "--mock-capture-devices") {
    std::fprintf(stderr,
                 "usage: %s PAGE_URL [--orphan-window | --incognito | --mock-capture-devices]\n",
                 argv[0]);
    return 2;
  }
  if (flag == "--mock-capture-devices") {
    g_timeout_add(50, mock_capture_devices, nullptr);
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
