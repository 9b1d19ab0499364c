#include <unicode/uidna.h>

#include <cstddef>

#include "base/idna.h"
#include "base/idna_uts46.h"

namespace kestrav::url {

// The Windows build declares these values itself; they must be ICU's.
static_assert(uts46::kCheckBidi == UIDNA_CHECK_BIDI);
static_assert(uts46::kCheckContextJ == UIDNA_CHECK_CONTEXTJ);
static_assert(uts46::kNontransitionalToAscii == UIDNA_NONTRANSITIONAL_TO_ASCII);
static_assert(uts46::kNontransitionalToUnicode == UIDNA_NONTRANSITIONAL_TO_UNICODE);
static_assert(uts46::kErrorEmptyLabel == UIDNA_ERROR_EMPTY_LABEL);
static_assert(uts46::kErrorLabelTooLong == UIDNA_ERROR_LABEL_TOO_LONG);
static_assert(uts46::kErrorDomainNameTooLong == UIDNA_ERROR_DOMAIN_NAME_TOO_LONG);
static_assert(uts46::kErrorLeadingHyphen == UIDNA_ERROR_LEADING_HYPHEN);
static_assert(uts46::kErrorTrailingHyphen == UIDNA_ERROR_TRAILING_HYPHEN);
static_assert(uts46::kErrorHyphen3And4 == UIDNA_ERROR_HYPHEN_3_4);
static_assert(uts46::kStatusOk == U_ZERO_ERROR);
static_assert(uts46::kStatusBufferOverflow == U_BUFFER_OVERFLOW_ERROR);
static_assert(sizeof(uts46::Info) == sizeof(UIDNAInfo));
static_assert(offsetof(uts46::Info, errors) == offsetof(UIDNAInfo, errors));

namespace {

// Opened once; ICU's UTS #46 object is immutable and may be used from any thread.
const UIDNA* converter() {
  static const UIDNA* const idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* opened = uidna_openUTS46(uts46::kOptions, &status);
    return U_SUCCESS(status) ? opened : nullptr;
  }();
  return idna;
}

}  // namespace

std::optional<std::string> idna_to_ascii(std::string_view utf8_domain) {
  const UIDNA* idna = converter();
  if (idna == nullptr) {
    return std::nullopt;
  }
  return uts46::to_ascii(utf8_domain, [idna](std::string_view domain, std::span<char> out) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    return uts46::Answer{length, info.errors, static_cast<int>(status)};
  });
}

}  // namespace kestrav::url
