// Which of ICU's UTS #46 answers give a host, the part both platforms share.

#include "base/idna_uts46.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kestrav::url::uts46 {
namespace {

// An ICU stand-in that writes `result` and reports `errors` and `status`, or asks for more room
// when the buffer is short, as ICU does.
NameToAscii answering(std::string result, std::uint32_t errors, int status, int* calls) {
  return [=](std::string_view, std::span<char> out) {
    ++*calls;
    Answer answer{static_cast<std::int32_t>(result.size()), errors, status};
    if (result.size() > out.size()) {
      answer.status = kStatusBufferOverflow;
    } else {
      std::memcpy(out.data(), result.data(), result.size());
    }
    return answer;
  };
}

TEST(IdnaUts46, OnlyTheChecksTheUrlStandardTurnsOffAreIgnored) {
  struct Case {
    std::uint32_t errors;
    bool accepted;
  };
  const Case cases[] = {
      {0, true},
      {kErrorEmptyLabel | kErrorLabelTooLong | kErrorDomainNameTooLong, true},
      {kErrorLeadingHyphen | kErrorTrailingHyphen | kErrorHyphen3And4, true},
      {0x40, false},    // a leading combining mark
      {0x80, false},    // a disallowed code point
      {0x100, false},   // invalid Punycode
      {0x800, false},   // the bidi rule
      {0x1000, false},  // a joiner out of context
      {kErrorLeadingHyphen | 0x800, false},
  };
  for (const Case& c : cases) {
    int calls = 0;
    EXPECT_EQ(to_ascii("x", answering("xn--a", c.errors, kStatusOk, &calls)).has_value(),
              c.accepted)
        << std::hex << c.errors;
  }
}

TEST(IdnaUts46, AShortBufferIsRetriedAndAFailureRefused) {
  int calls = 0;
  const std::string long_result(300, 'a');
  EXPECT_EQ(to_ascii("x", answering(long_result, 0, kStatusOk, &calls)), long_result);
  EXPECT_EQ(calls, 2);
  calls = 0;
  EXPECT_EQ(to_ascii("x", answering("a", 0, 1, &calls)), std::nullopt);  // U_ILLEGAL_ARGUMENT_ERROR
  EXPECT_EQ(to_ascii("x", answering("a", 0, -124, &calls)), "a");        // a warning is no failure
}

}  // namespace
}  // namespace kestrav::url::uts46
