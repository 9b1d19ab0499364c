#include "base/scheme_address.h"

namespace kestrav {

std::string http_form_prefix(std::string_view scheme, bool use_https_scheme) {
  std::string prefix = use_https_scheme ? "https://" : "http://";
  prefix += scheme;
  prefix += '.';
  return prefix;
}

std::string scheme_base(std::string_view scheme, bool http_form, bool use_https_scheme) {
  std::string base =
      http_form ? http_form_prefix(scheme, use_https_scheme) : std::string(scheme) + "://";
  base += kSchemeHost;
  return base;
}

}  // namespace kestrav
