#include "private_folder.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <sddl.h>
// clang-format on

#include <memory>

namespace kestrav::setup {
namespace {

// The SID of the user the process runs as, in SDDL form; empty on failure.
std::wstring current_user_sid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    return {};
  }
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  auto buffer = std::make_unique<unsigned char[]>(size);
  std::wstring sid;
  wchar_t* text = nullptr;
  if (size != 0 && GetTokenInformation(token, TokenUser, buffer.get(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text)) {
    sid = text;
    LocalFree(text);
  }
  CloseHandle(token);
  return sid;
}

// Full control for SYSTEM, the Administrators and the user, passed to files and subfolders;
// protected, so nothing comes from the parent.
std::wstring private_folder_sddl(const std::wstring& user_sid) {
  return L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + user_sid + L")";
}

struct LocalFreer {
  void operator()(void* memory) const { LocalFree(memory); }
};
using SecurityDescriptor = std::unique_ptr<void, LocalFreer>;

SecurityDescriptor private_descriptor() {
  const std::wstring sid = current_user_sid();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (sid.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                         private_folder_sddl(sid).c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return nullptr;
  }
  return SecurityDescriptor(descriptor);
}

std::wstring random_name() {
  unsigned char bytes[16];
  if (!BCRYPT_SUCCESS(
          BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return {};
  }
  std::wstring name;
  for (unsigned char byte : bytes) {
    name += L"0123456789abcdef"[byte >> 4];
    name += L"0123456789abcdef"[byte & 15];
  }
  return name;
}

}  // namespace

PrivateFolder::PrivateFolder() {
  SecurityDescriptor descriptor = private_descriptor();
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (!descriptor || length == 0 || length > MAX_PATH) {
    return;
  }
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), FALSE};
  const std::wstring name = random_name();
  if (name.empty()) {
    return;
  }
  // A name taken already is never used: creating fails.
  std::wstring candidate = std::wstring(temp) + name;
  if (CreateDirectoryW(candidate.c_str(), &attributes)) {
    path_ = std::move(candidate);
  }
}

PrivateFolder::~PrivateFolder() {
  if (!path_.empty()) {
    if (!file_.empty()) {
      DeleteFileW(file_.c_str());
    }
    RemoveDirectoryW(path_.c_str());
  }
}

std::wstring PrivateFolder::file(const wchar_t* name) {
  file_ = path_ + L"\\" + name;
  return file_;
}

}  // namespace kestrav::setup
