#include "base/url_percent_encode.h"

namespace kestrav::url {

namespace {
bool in_any(unsigned char byte, std::string_view extra) {
  return extra.find(static_cast<char>(byte)) != std::string_view::npos;
}
}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  if (byte < 0x20 || byte > 0x7E) {
    return true;
  }
  switch (set) {
    case EncodeSet::kC0Control:
      return false;
    case EncodeSet::kFragment:
      return in_any(byte, " \"<>`");
    case EncodeSet::kQuery:
      return in_any(byte, " \"#<>");
    case EncodeSet::kSpecialQuery:
      return in_any(byte, " \"#<>'");
    case EncodeSet::kPath:
      return in_any(byte, " \"#<>?^`{}");
    case EncodeSet::kUserinfo:
      return in_any(byte, " \"#<>?^`{}/:;=@[\\]|");
    case EncodeSet::kComponent:
      return in_any(byte, " \"#<>?^`{}/:;=@[\\]|$%&+,");
  }
  return true;
}

void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (in_encode_set(byte, set)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
}

std::string percent_encode(std::string_view bytes, EncodeSet set) {
  std::string out;
  out.reserve(bytes.size());
  percent_encode_append(out, bytes, set);
  return out;
}

}  // namespace kestrav::url
