#pragma once
// What every backend (GTK, Win32, the in-memory fake) provides to the shell. Everything here is
// called on the main thread unless a member says otherwise. Failures are thrown as
// platform::Error; the shell turns them into its start-up failure report.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/http.h"
#include "bridge/events/window_event.h"
#include "bridge/host_message.h"
#include "bridge/scripts/platform_traits.h"
#include "context/window_config.h"
#include "shell/host_defaults.h"

namespace kestrav::platform {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------
// Event loop

class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // Runs on the calling (main) thread until an exit is requested and returns its code.
  // `on_ready` runs once, inside the loop, before anything posted. An exception thrown by any
  // handler the loop dispatches (tasks, window and web-view notifications, scheme handlers) ends
  // the loop after that handler and is rethrown from run().
  virtual int run(std::function<void()> on_ready) = 0;

  // Any thread. Tasks run on the main thread, in the order they were posted.
  virtual void post(std::function<void()> task) = 0;

  // Any thread. The loop finishes the handler it is in and returns `code` from run().
  virtual void request_exit(int code) = 0;

  // Main thread, after run() has returned and once nothing else posts: the tasks still waiting
  // are destroyed without running, and later posts are dropped the same way.
  virtual void close() = 0;

  // Any thread. Runs `task` at once on the main thread, else posts it: for giving back what
  // belongs to the main thread, from destructors that may run on any thread.
  virtual void run_on_main_thread(std::function<void()> task) = 0;
};

// ---------------------------------------------------------------------------------------------
// Window

// The backends report window notifications in the event channel's words.
using bridge::DragPosition;
using bridge::PhysicalPosition;
using bridge::PhysicalSize;
using bridge::WindowEvent;
namespace window_event = bridge::window_event;

struct WindowCallbacks {
  std::function<void(const WindowEvent&)> on_event;
  // The user asked to close the window. Returning false keeps it open; absent allows the close.
  std::function<bool()> on_close_requested;
};

// 8-bit RGBA pixels, row by row, referenced in place.
struct RgbaImage {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// ---------------------------------------------------------------------------------------------
// Web view

using SchemeHandler = std::function<void(http::Request, http::Respond)>;

// The text posted by the page (only its head when it is known to be over the bound, see
// bridge::HostMessage) and the address of the document the web view shows.
using HostMessageHandler = std::function<void(bridge::HostMessage message, std::string sender_url)>;
// Main thread: whether a posted text of at least `bytes` would be read; when not, a backend may
// hand over its head alone, unread (bridge::HostMessage).
using HostMessageRoom = std::function<bool(std::size_t bytes)>;

// Asked on the main thread before the web view leaves for `url` (top-level navigations, new
// documents included); false cancels the navigation.
using NavigationHandler = std::function<bool(const std::string& url)>;

// `committed`: the main frame shows a new document from now on.
enum class PageLoadStage { started, committed, finished };
using PageLoadHandler = std::function<void(PageLoadStage, const std::string& url)>;

struct WebViewSetup {
  std::string label;
  // UTF-8 text. Absent when undetermined: the engine then uses its own default location.
  std::optional<std::string> data_folder;
  EnvironmentOptions environment;
  WebViewSettings settings;
  bool incognito = false;  // keep nothing on disk
  bool drag_drop_enabled = true;
  // The shell's schemes in their https form, where the engine reaches them through http.
  bool use_https_scheme = false;
  // The title of the dialogs the backend shows about this view.
  std::string product_name;
};

class WebView {
 public:
  virtual ~WebView() = default;

  // Runs at document start in every frame of every document loaded later, in call order, after
  // the backend's own host bridge script.
  virtual void add_initialization_script(std::string script) = 0;

  // Requests to `<name>:` URLs (and the engine's http form of them where the platform needs
  // one) reach the handler on the main thread. The Respond may be called later from any thread.
  // Returns false, keeping the earlier handler, when the name is taken already.
  virtual bool register_scheme(const std::string& name, SchemeHandler handler) = 0;

  virtual void set_host_message_handler(HostMessageHandler handler) = 0;
  virtual void set_host_message_room(HostMessageRoom room) = 0;
  virtual void set_page_load_handler(PageLoadHandler handler) = 0;
  virtual void set_navigation_handler(NavigationHandler handler) = 0;

  virtual void navigate(const std::string& url) = 0;

  // Any thread. Scripts run on the main thread in the order of these calls; results and
  // failures of the script itself are ignored. Does nothing once the page has closed the view.
  virtual void evaluate_script(std::string script) = 0;

  // Any thread. The document generation: how many documents the main frame has committed.
  virtual std::uint64_t document_generation() const = 0;
  // Any thread. As evaluate_script, but only in the document of that generation: dropped when
  // the main frame shows another by the time the script would run.
  virtual void evaluate_script_in(std::uint64_t generation, std::string script) = 0;
};

// ---------------------------------------------------------------------------------------------
// Services

class Services {
 public:
  virtual ~Services() = default;
  virtual void declare_dpi_awareness() = 0;
  virtual bool web_view_runtime_present() = 0;
  // Folders are UTF-8 text, whatever the system's own encoding of paths.
  virtual std::optional<std::string> local_app_data_folder() = 0;
  virtual std::string executable_folder() = 0;
  // For this process and the processes it starts, the web engine's among them.
  virtual void set_environment_variable(const std::string& name, const std::string& value) = 0;
  // Blocks until the user closes the dialog; it has one OK button.
  virtual void show_message_dialog(const MessageDialog& dialog) = 0;
};

// ---------------------------------------------------------------------------------------------
// Windows and the backend as a whole

class Window {
 public:
  virtual ~Window() = default;
  // The theme the window shows now.
  virtual Theme theme() const = 0;
  // Creates the web view filling the client area. Throws Error.
  virtual std::unique_ptr<WebView> create_web_view(const WebViewSetup& setup) = 0;
};

// What differs between platforms beyond the interfaces: told to the page and used to address
// the shell's own schemes.
using bridge::custom_scheme_base;
using bridge::PlatformTraits;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const PlatformTraits& traits() const = 0;
  virtual EventLoop& loop() = 0;
  virtual Services& services() = 0;
  // Creates the native window from its configuration; `parent` owns it when given. Throws Error.
  virtual std::unique_ptr<Window> create_window(const WindowConfig& config,
                                                std::optional<RgbaImage> icon, Window* parent,
                                                WindowCallbacks callbacks) = 0;
};

// The backend of the platform the program was built for. Throws Error when the windowing system
// cannot be reached.
std::unique_ptr<Backend> create_native_backend();

}  // namespace kestrav::platform
