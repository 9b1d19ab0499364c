#pragma once

#include "shell/platform.h"

namespace kestrav::win32 {

class Win32Services : public platform::Services {
 public:
  void declare_dpi_awareness() override;
  // Asks the WebView2 loader for an installed runtime's version.
  bool web_view_runtime_present() override;
  std::optional<std::string> local_app_data_folder() override;
  std::string executable_folder() override;
  void set_environment_variable(const std::string& name, const std::string& value) override;
  // A task dialog; its hyperlinks open their target with the shell's default verb.
  void show_message_dialog(const platform::MessageDialog& dialog) override;
};

}  // namespace kestrav::win32
