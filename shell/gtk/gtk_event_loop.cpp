#include "shell/gtk/gtk_event_loop.h"

#include <gtk/gtk.h>

#include <utility>

namespace kestrav::gtk {

int GtkEventLoop::run(std::function<void()> on_ready) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_front(std::move(on_ready));
    if (!drain_scheduled_) {
      drain_scheduled_ = true;
      g_idle_add_full(G_PRIORITY_DEFAULT, drain, this, nullptr);
    }
  }
  gtk_main();
  if (failure_) {
    std::rethrow_exception(std::exchange(failure_, nullptr));
  }
  return exit_code_.load();
}

void GtkEventLoop::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  // One idle source drains the whole queue, which keeps the order of posts from every thread.
  if (!drain_scheduled_) {
    drain_scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, drain, this, nullptr);
  }
}

void GtkEventLoop::request_exit(int code) {
  exit_code_.store(code);
  // Runs at once when called on the main thread, otherwise from the main loop.
  g_main_context_invoke(nullptr, quit, this);
}

int GtkEventLoop::drain(void* self) {
  auto* loop = static_cast<GtkEventLoop*>(self);
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(loop->mutex_);
    batch.swap(loop->tasks_);
    loop->drain_scheduled_ = false;
  }
  while (!batch.empty() && !loop->failure_) {
    std::function<void()> task = std::move(batch.front());
    batch.pop_front();
    loop->guard(task);
  }
  return G_SOURCE_REMOVE;
}

int GtkEventLoop::quit(void*) {
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  }
  return G_SOURCE_REMOVE;
}

void GtkEventLoop::fail(std::exception_ptr failure) noexcept {
  if (!failure_) {
    failure_ = std::move(failure);
  }
  if (gtk_main_level() > 0) {
    gtk_main_quit();
  }
}

}  // namespace kestrav::gtk
