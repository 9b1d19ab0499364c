#pragma once
#include <string>

namespace kestrav {

// The shell's start-up builder in its default state. Creating it draws the run's invoke key.
class AppBuilder {
 public:
  AppBuilder();

  // 20 Z85 characters from 16 random bytes; new on every run, never stored.
  const std::string& invoke_key() const { return invoke_key_; }

 private:
  std::string invoke_key_;
};

}  // namespace kestrav
