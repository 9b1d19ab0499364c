#include <windows.h>

#include <string>

#include "base/api_length.h"
#include "base/idna.h"
#include "base/idna_uts46.h"
#include "base/utf8.h"
#include "base/windows_text.h"

namespace kestrav::url {

namespace {

// The system's ICU (Windows 10 1903 on) exports its C functions without a version suffix.
using OpenUts46 = void*(__cdecl*)(std::uint32_t options, int* status);
using NameToAsciiUtf8 = std::int32_t(__cdecl*)(const void* idna, const char* name,
                                               std::int32_t length, char* dest,
                                               std::int32_t capacity, uts46::Info* info,
                                               int* status);

struct SystemIcu {
  void* idna = nullptr;
  NameToAsciiUtf8 name_to_ascii = nullptr;
};

template <typename Function>
Function find(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Looked up once, from the system folder only. The library stays loaded, and its UTS #46 object
// open, for the life of the process; the object may be used from any thread.
const SystemIcu& system_icu() {
  static const SystemIcu icu = [] {
    SystemIcu found;
    HMODULE module = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
      return found;
    }
    auto open = find<OpenUts46>(module, "uidna_openUTS46");
    auto name_to_ascii = find<NameToAsciiUtf8>(module, "uidna_nameToASCII_UTF8");
    if (open == nullptr || name_to_ascii == nullptr) {
      return found;
    }
    int status = uts46::kStatusOk;
    void* idna = open(uts46::kOptions, &status);
    if (idna == nullptr || status > uts46::kStatusOk) {
      return found;
    }
    found.idna = idna;
    found.name_to_ascii = name_to_ascii;
    return found;
  }();
  return icu;
}

// Windows before ICU: its own IDNA, which follows IDNA2008 rather than UTS #46.
std::optional<std::string> idn_to_ascii(std::string_view utf8_domain) {
  const std::wstring wide = widen(utf8_domain);
  int size = IdnToAscii(0, wide.data(), static_cast<int>(wide.size()), nullptr, 0);
  if (size <= 0) {
    return std::nullopt;
  }
  std::wstring ascii(static_cast<std::size_t>(size), L'\0');
  size = IdnToAscii(0, wide.data(), static_cast<int>(wide.size()), ascii.data(), size);
  if (size <= 0) {
    return std::nullopt;
  }
  // The result of ToASCII is ASCII only, so narrowing each unit is exact.
  std::string out;
  out.reserve(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) {
    if (ascii[static_cast<std::size_t>(i)] > 0x7F) {
      return std::nullopt;
    }
    out += static_cast<char>(ascii[static_cast<std::size_t>(i)]);
  }
  return out;
}

}  // namespace

std::optional<std::string> idna_to_ascii(std::string_view utf8_domain) {
  // Invalid text is no domain, rather than one with replacement characters in it.
  if (utf8_domain.empty() || !is_valid_utf8(utf8_domain) || !api_length(utf8_domain.size())) {
    return std::nullopt;
  }
  const SystemIcu& icu = system_icu();
  if (icu.name_to_ascii == nullptr) {
    return idn_to_ascii(utf8_domain);
  }
  return uts46::to_ascii(utf8_domain, [&icu](std::string_view domain, std::span<char> out) {
    uts46::Info info;
    int status = uts46::kStatusOk;
    const std::int32_t length =
        icu.name_to_ascii(icu.idna, domain.data(), static_cast<std::int32_t>(domain.size()),
                          out.data(), static_cast<std::int32_t>(out.size()), &info, &status);
    return uts46::Answer{length, info.errors, status};
  });
}

}  // namespace kestrav::url
