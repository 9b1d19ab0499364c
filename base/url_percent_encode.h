#pragma once
// The percent-encode sets of the WHATWG URL standard. Bytes of UTF-8 sequences are always in
// every set, so encoding a UTF-8 string byte by byte equals encoding it code point by code point.

#include <string>
#include <string_view>

namespace kestrav::url {

enum class EncodeSet {
  kC0Control,     // C0 controls and everything above '~'
  kFragment,      // C0 control plus space " < > `
  kQuery,         // C0 control plus space " # < >
  kSpecialQuery,  // query plus '
  kPath,          // query plus ? ^ ` { }
  kUserinfo,      // path plus / : ; = @ [ \ ] |
  kComponent,     // userinfo plus $ % & + ,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends the bytes to out, each byte of the set written as "%XX" with upper-case hex digits.
void percent_encode_append(std::string& out, std::string_view bytes, EncodeSet set);

std::string percent_encode(std::string_view bytes, EncodeSet set);

}  // namespace kestrav::url
