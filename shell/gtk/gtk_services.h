#pragma once

#include "shell/platform.h"

namespace kestrav::gtk {

class GtkServices : public platform::Services {
 public:
  // GTK scales by the monitor's factor on its own.
  void declare_dpi_awareness() override {}
  // The engine is linked in: without it the program would not have started.
  bool web_view_runtime_present() override { return true; }
  std::optional<std::string> local_app_data_folder() override;
  std::string executable_folder() override;
  void set_environment_variable(const std::string& name, const std::string& value) override;
  void show_message_dialog(const platform::MessageDialog& dialog) override;
};

}  // namespace kestrav::gtk
