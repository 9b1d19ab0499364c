#include "runtime_rules.h"

namespace kestrav::setup {

bool runtime_version_counts(std::wstring_view pv) {
  return !pv.empty() && pv != L"0.0.0.0";
}

bool signer_matches(std::wstring_view common_name, std::wstring_view organization,
                    std::wstring_view expected) {
  return !expected.empty() && common_name == expected && organization == expected;
}

}  // namespace kestrav::setup
