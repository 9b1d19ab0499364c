#pragma once
// MIME types as the WHATWG MIME Sniffing standard parses them.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrav::bridge {

struct MimeType {
  std::string type;     // lower case
  std::string subtype;  // lower case
  std::vector<std::pair<std::string, std::string>> parameters;

  bool is(std::string_view type_name, std::string_view subtype_name) const {
    return type == type_name && subtype == subtype_name && parameters.empty();
  }
};

// An HTTP token: what MIME type names and header names are made of.
bool is_http_token(std::string_view text);

// nullopt when the text is not a MIME type.
std::optional<MimeType> parse_mime_type(std::string_view text);

}  // namespace kestrav::bridge
