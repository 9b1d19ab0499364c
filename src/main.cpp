/*
 * Prepares the main thread, then runs start() with the program's real hooks, leaving make_builder
 * at its default; its result is the exit status.
 */
#include "assets/compiled_assets.h"
#include "context/context.h"
#include "shell/run.h"
#include "src/startup.h"
#include "src/threads.h"

int main() {
  kestrav::prepare_main_thread();
  return kestrav::start({
      .assets = kestrav::assets::compiled_assets(),
      .build_context =
          [](kestrav::assets::EmbeddedAssets assets) { return kestrav::build_context(assets); },
      .run_on_new_thread = kestrav::run_on_new_thread,
      .run = kestrav::run,
  });
}
