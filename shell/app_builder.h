#pragma once
#include <string>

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

 private:
  std::string invoke_key_;
  std::string invoke_script_;
};

}  // namespace kestrav
