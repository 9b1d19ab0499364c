#include "signature.h"

// clang-format off
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
// clang-format on

#include <cstdio>

#include "runtime_rules.h"

namespace kestrav::setup {
namespace {

std::wstring subject_attribute(PCCERT_CONTEXT certificate, const char* oid) {
  wchar_t value[256] = {};
  CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(oid), value, 256);
  return value;
}

}  // namespace

SignatureCheck check_signature(const wchar_t* path, std::wstring_view expected_signer) {
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = path;
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

  SignatureCheck check{SignatureCheck::Verdict::not_validly_signed, status, {}};
  if (status == ERROR_SUCCESS) {
    // The signer's own certificate is the first of the first signer's chain.
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer =
        provider != nullptr ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
    CRYPT_PROVIDER_CERT* leaf =
        signer != nullptr ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
    if (leaf != nullptr && leaf->pCert != nullptr) {
      check.signer = subject_attribute(leaf->pCert, szOID_COMMON_NAME);
      const std::wstring organization = subject_attribute(leaf->pCert, szOID_ORGANIZATION_NAME);
      check.verdict = signer_matches(check.signer, organization, expected_signer)
                          ? SignatureCheck::Verdict::signed_by_expected
                          : SignatureCheck::Verdict::other_signer;
    }
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return check;
}

std::wstring refusal_message(const SignatureCheck& check, std::wstring_view expected_signer) {
  const std::wstring expected(expected_signer);
  switch (check.verdict) {
    case SignatureCheck::Verdict::signed_by_expected:
      return {};
    case SignatureCheck::Verdict::other_signer:
      return L"The downloaded WebView2 Runtime installer is signed by \"" + check.signer +
             L"\", not by " + expected + L", and was not run.";
    case SignatureCheck::Verdict::not_validly_signed:
      break;
  }
  wchar_t code[16];
  std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(check.trust_status));
  return L"The downloaded WebView2 Runtime installer does not carry a valid signature of " +
         expected + L" (" + code + L") and was not run.";
}

}  // namespace kestrav::setup
