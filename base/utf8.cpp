#include "base/utf8.h"

namespace kestrav {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct Sequence {
  std::optional<char32_t> code_point;
  // The well-formed sequence's length; for an ill-formed one, the length of its maximal subpart
  // (at least one byte), which a lossy decoder replaces with one U+FFFD.
  std::size_t length = 0;
};

// Reads the sequence text starts with; text is not empty.
Sequence read_sequence(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    return {lead, 1};
  }
  std::size_t length = 0;
  char32_t value = 0;
  // The allowed range of the second byte rules out overlong forms, surrogates and values above
  // U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    low = lead == 0xE0 ? 0xA0 : low;
    high = lead == 0xED ? 0x9F : high;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    low = lead == 0xF0 ? 0x90 : low;
    high = lead == 0xF4 ? 0x8F : high;
  } else {
    return {std::nullopt, 1};
  }
  std::size_t valid = 1;
  for (; valid < length && valid < text.size(); ++valid) {
    const unsigned char next = byte(valid);
    if (next < (valid == 1 ? low : 0x80) || next > (valid == 1 ? high : 0xBF)) {
      break;
    }
    value = (value << 6) | (next & 0x3F);
  }
  if (valid < length) {
    return {std::nullopt, valid};
  }
  return {value, length};
}

}  // namespace

std::optional<char32_t> take_code_point(std::string_view& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  const Sequence sequence = read_sequence(text);
  if (sequence.code_point) {
    text.remove_prefix(sequence.length);
  }
  return sequence.code_point;
}

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    if (!take_code_point(text)) {
      return false;
    }
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Sequence sequence = read_sequence(bytes);
    if (sequence.code_point) {
      out.append(bytes.substr(0, sequence.length));
    } else {
      out += kReplacement;
    }
    bytes.remove_prefix(sequence.length);
  }
  return out;
}

}  // namespace kestrav
