// The check that a downloaded program carries a valid Authenticode signature of the expected
// signer, before it is run.
#pragma once

#include <string>
#include <string_view>

namespace kestrav::setup {

struct SignatureCheck {
  enum class Verdict { signed_by_expected, not_validly_signed, other_signer };
  Verdict verdict;
  long trust_status;    // WinVerifyTrust's result
  std::wstring signer;  // the leaf certificate's common name, when the signature is valid
};

SignatureCheck check_signature(const wchar_t* path, std::wstring_view expected_signer);

// A sentence for the user about a refused file; empty when the file may run.
std::wstring refusal_message(const SignatureCheck& check, std::wstring_view expected_signer);

}  // namespace kestrav::setup
