// The check that a downloaded program carries a valid Authenticode signature of the expected
// signer under Microsoft's root, before it is run.
#pragma once

#include <string>
#include <string_view>

namespace kestrav::setup {

struct SignatureCheck {
  enum class Verdict { signed_by_expected, not_validly_signed, not_microsoft_root, other_signer };
  Verdict verdict;
  long trust_status;    // WinVerifyTrust's result, or the root policy's error
  std::wstring signer;  // the leaf certificate's common name, when the signature is valid
};

// Reads the file through `file` (a HANDLE open for reading), so what is checked is what the
// handle holds. The signature must verify with every certificate but the root checked for
// revocation, the chain must end in one of Microsoft's roots (its application root included),
// and the leaf must name the expected signer.
SignatureCheck check_signature(void* file, const wchar_t* path, std::wstring_view expected_signer);

// A sentence for the user about a refused file; empty when the file may run.
std::wstring refusal_message(const SignatureCheck& check, std::wstring_view expected_signer);

}  // namespace kestrav::setup
