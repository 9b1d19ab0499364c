// windows.h first: bcrypt.h uses its types.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <system_error>

#include "base/random.h"

namespace kestrav {

namespace {
using ProcessPrngFn = BOOL(WINAPI*)(PBYTE, SIZE_T);

// ProcessPrng is the preferred source but is only exported by newer systems, so it is looked
// up at run time; BCryptGenRandom with the system-preferred generator is the fallback.
ProcessPrngFn find_process_prng() {
  HMODULE module = LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<ProcessPrngFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")));
}
}  // namespace

void fill_random(std::span<std::uint8_t> out) {
  static const ProcessPrngFn process_prng = find_process_prng();
  if (process_prng != nullptr && process_prng(out.data(), out.size())) {
    return;
  }
  std::size_t done = 0;
  while (done < out.size()) {
    ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 0x7fffffff));
    NTSTATUS status =
        BCryptGenRandom(nullptr, out.data() + done, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
      throw std::system_error(static_cast<int>(status), std::system_category(), "BCryptGenRandom");
    }
    done += chunk;
  }
}

}  // namespace kestrav
