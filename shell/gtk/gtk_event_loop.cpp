#include "shell/gtk/gtk_event_loop.h"

#include <gtk/gtk.h>

#include <utility>

namespace kestrav::gtk {

int GtkEventLoop::run(std::function<void()> on_ready) {
  enqueue(std::move(on_ready), /*first=*/true);
  gtk_main();
  rethrow_failure();
  return exit_code_.load();
}

void GtkEventLoop::post(std::function<void()> task) {
  enqueue(std::move(task), /*first=*/false);
}

void GtkEventLoop::run_in_order(std::function<void()> task) {
  if (g_main_context_is_owner(g_main_context_default())) {
    bool nothing_waiting = false;
    {
      std::lock_guard lock(mutex_);
      nothing_waiting = tasks_.empty();
    }
    if (nothing_waiting) {
      guard(task);
      return;
    }
  }
  post(std::move(task));
}

void GtkEventLoop::enqueue(std::function<void()> task, bool first) {
  std::lock_guard lock(mutex_);
  if (first) {
    tasks_.push_front(std::move(task));
  } else {
    tasks_.push_back(std::move(task));
  }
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
  // Tasks are taken one at a time, so that the queue always holds every task not yet run; those
  // posted meanwhile wait for the next round, which lets GTK's other sources in between.
  std::size_t budget = 0;
  {
    std::lock_guard lock(loop->mutex_);
    budget = loop->tasks_.size();
  }
  for (; budget > 0 && !loop->failed(); --budget) {
    std::function<void()> task;
    {
      std::lock_guard lock(loop->mutex_);
      task = std::move(loop->tasks_.front());
      loop->tasks_.pop_front();
    }
    loop->guard(task);
  }
  std::lock_guard lock(loop->mutex_);
  if (loop->tasks_.empty() || loop->failed()) {
    loop->drain_scheduled_ = false;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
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
