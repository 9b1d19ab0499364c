#pragma once
#include <string>

#include "bridge/command_family.h"

namespace kestrav {

// The shell's start-up builder in its default state. Creating it draws the run's invoke key and
// renders the page bridge's invoke script, which carries the key.
class AppBuilder {
 public:
  AppBuilder();

  // 20 Z85 characters from 16 random bytes; new on every run, never stored.
  const std::string& invoke_key() const { return invoke_key_; }
  // The same text for every web view of the run.
  const std::string& invoke_script() const { return invoke_script_; }

  // Runs page commands that name no command family. Without one, which is the default, they
  // are not found.
  void set_command_handler(bridge::CommandHandler handler) {
    command_handler_ = std::move(handler);
  }
  const bridge::CommandHandler& command_handler() const { return command_handler_; }

 private:
  std::string invoke_key_;
  std::string invoke_script_;
  bridge::CommandHandler command_handler_;
};

}  // namespace kestrav
