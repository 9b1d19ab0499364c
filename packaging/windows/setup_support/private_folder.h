// A folder that only its owner, SYSTEM and the Administrators reach, for files that are checked
// and then used: an elevated or SYSTEM run must not find another account's file or DLL there.
#pragma once

#include <string>

namespace kestrav::setup {

// A new folder under the temporary folder, protected from its creation (nothing inherited), and a
// name of 128 random bits, never an existing one; removed with what it holds when it goes.
class PrivateFolder {
 public:
  PrivateFolder();
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  bool made() const { return !path_.empty(); }
  const std::wstring& path() const { return path_; }
  // The file the folder holds, removed with it.
  std::wstring file(const wchar_t* name);

 private:
  std::wstring path_;
  std::wstring file_;
};

}  // namespace kestrav::setup
