#pragma once
// The URL Standard's reading of ICU's UTS #46 ToASCII, shared by the platforms: Linux links ICU,
// Windows looks up the system's icu.dll at run time, so the few ABI values are declared here.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrav::url::uts46 {

// Option bits of uidna_openUTS46: CheckBidi, CheckJoiners (ContextJ), nontransitional ToASCII
// and ToUnicode. UseSTD3ASCIIRules stays off.
inline constexpr std::uint32_t kCheckBidi = 0x4;
inline constexpr std::uint32_t kCheckContextJ = 0x8;
inline constexpr std::uint32_t kNontransitionalToAscii = 0x10;
inline constexpr std::uint32_t kNontransitionalToUnicode = 0x20;
inline constexpr std::uint32_t kOptions =
    kCheckBidi | kCheckContextJ | kNontransitionalToAscii | kNontransitionalToUnicode;

// Error bits of UIDNAInfo.errors that ICU reports whatever the options: the URL Standard turns
// off the DNS length checks (VerifyDnsLength) and the hyphen rules (CheckHyphens).
inline constexpr std::uint32_t kErrorEmptyLabel = 0x1;
inline constexpr std::uint32_t kErrorLabelTooLong = 0x2;
inline constexpr std::uint32_t kErrorDomainNameTooLong = 0x4;
inline constexpr std::uint32_t kErrorLeadingHyphen = 0x8;
inline constexpr std::uint32_t kErrorTrailingHyphen = 0x10;
inline constexpr std::uint32_t kErrorHyphen3And4 = 0x20;
inline constexpr std::uint32_t kIgnoredErrors = kErrorEmptyLabel | kErrorLabelTooLong |
                                                kErrorDomainNameTooLong | kErrorLeadingHyphen |
                                                kErrorTrailingHyphen | kErrorHyphen3And4;

// UErrorCode values: zero is success, above zero a failure.
inline constexpr int kStatusOk = 0;
inline constexpr int kStatusBufferOverflow = 15;

// The layout of UIDNAInfo; `size` must be set to its size before a call.
struct Info {
  std::int16_t size = sizeof(Info);
  std::int8_t is_transitional_different = 0;
  std::int8_t reserved_b3 = 0;
  std::uint32_t errors = 0;
  std::int32_t reserved_i2 = 0;
  std::int32_t reserved_i3 = 0;
};
static_assert(sizeof(Info) == 16);

// What one call of uidna_nameToASCII_UTF8 gave: the length of the result (the length it needs
// when the buffer was short), the UTS #46 errors found, and the UErrorCode.
struct Answer {
  std::int32_t length = 0;
  std::uint32_t errors = 0;
  int status = kStatusOk;
};

// Runs uidna_nameToASCII_UTF8 on `domain` into `out`.
using NameToAscii = std::function<Answer(std::string_view domain, std::span<char> out)>;

// The ASCII domain, or nullopt when ICU fails or reports an error the URL Standard keeps.
std::optional<std::string> to_ascii(std::string_view domain, const NameToAscii& name_to_ascii);

}  // namespace kestrav::url::uts46
