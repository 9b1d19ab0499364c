#include "shell/gtk/gtk_event_loop.h"

#include <gtk/gtk.h>

#include <utility>

namespace kestrav::gtk {

GtkEventLoop::GtkEventLoop() : main_thread_(std::this_thread::get_id()) {}

int GtkEventLoop::run(std::function<void()> on_ready) {
  post_first(std::move(on_ready));
  gtk_main();
  rethrow_failure();
  return exit_code_.load();
}

void GtkEventLoop::request_round() {
  round_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, run_round_source, this, nullptr);
}

void GtkEventLoop::cancel_round() {
  // The source would otherwise outlive the loop it points to.
  g_source_remove(round_source_);
}

bool GtkEventLoop::on_main_thread() const {
  return std::this_thread::get_id() == main_thread_;
}

int GtkEventLoop::run_round_source(void* self) {
  return static_cast<GtkEventLoop*>(self)->run_round() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void GtkEventLoop::request_exit(int code) {
  exit_code_.store(code);
  // Runs at once when called on the main thread, otherwise from the main loop.
  g_main_context_invoke(nullptr, quit, this);
}

int GtkEventLoop::quit(void*) {
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  }
  return G_SOURCE_REMOVE;
}

void GtkEventLoop::end_after_failure() noexcept {
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  }
}

}  // namespace kestrav::gtk
