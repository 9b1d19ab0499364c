#include "bridge/scripts/platform_traits.h"

namespace kestrav::bridge {

std::string custom_scheme_base(const PlatformTraits& traits, std::string_view scheme,
                               bool use_https_scheme) {
  return scheme_base(scheme, traits.http_scheme_form, use_https_scheme);
}

}  // namespace kestrav::bridge
