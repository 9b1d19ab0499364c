#pragma once
// Starts the browser the way the runtime starts its own: a process of its own, with the
// environment's options on its command line and its profile below the host's data folder, and
// tells where its DevTools endpoint listens.

#include <string>
#include <vector>

namespace standin::chromium {

struct BrowserOptions {
  std::string additional_arguments;  // the environment's AdditionalBrowserArguments
  std::string language;              // the environment's Language; empty: the system's
  bool extensions = false;           // the environment's AreBrowserExtensionsEnabled
  std::wstring data_folder;          // the host's user data folder (a Windows path)
};

struct Endpoint {
  int port = 0;
  std::string path;  // the browser target's WebSocket path
};

// The command line's arguments after the executable.
std::vector<std::string> browser_arguments(const BrowserOptions& options,
                                           const std::string& profile_folder, bool offline,
                                           int width, int height);
// Splits a command-line text into arguments the way the runtime reads its browser arguments:
// at spaces, with double quotes grouping.
std::vector<std::string> split_arguments(const std::string& text);

// Launches the browser and waits for its endpoint file to be complete; false with `error` set
// on failure. `endpoint_file` is where the browser keeps telling its endpoint.
bool start_browser(const BrowserOptions& options, std::wstring& endpoint_file, Endpoint& endpoint,
                   std::string& error);
// The endpoint as the file tells it now; false while the file is absent or incomplete.
bool read_endpoint(const std::wstring& file, Endpoint& endpoint);

}  // namespace standin::chromium
