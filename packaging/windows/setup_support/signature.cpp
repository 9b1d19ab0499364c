#include "signature.h"

// clang-format off
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
// clang-format on

#include <cstdio>

#include "runtime_rules.h"
#ifdef KESTRAV_SETUP_SUPPORT_TESTING
#include "test_root.h"
#endif

namespace kestrav::setup {
namespace {

std::wstring subject_attribute(PCCERT_CONTEXT certificate, const char* oid) {
  wchar_t value[256] = {};
  CertGetNameStringW(certificate, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(oid), value, 256);
  return value;
}

// 0 when the chain ends in one of Microsoft's roots, else the policy's error.
long microsoft_root_error(PCCERT_CHAIN_CONTEXT chain) {
  CERT_CHAIN_POLICY_PARA para = {};
  para.cbSize = sizeof para;
  // The bootstrapper is signed under the 2011 root, which Microsoft counts as an application root.
  para.dwFlags = MICROSOFT_ROOT_CERT_CHAIN_POLICY_CHECK_APPLICATION_ROOT_FLAG;
  CERT_CHAIN_POLICY_STATUS status = {};
  status.cbSize = sizeof status;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_MICROSOFT_ROOT, chain, &para, &status)) {
    return static_cast<long>(HRESULT_FROM_WIN32(GetLastError()));
  }
#ifdef KESTRAV_SETUP_SUPPORT_TESTING
  // The checks' own root, in their build of this DLL only.
  const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
  const CERT_CONTEXT* root = simple->rgpElement[simple->cElement - 1]->pCertContext;
  if (status.dwError != 0 && root->cbCertEncoded == sizeof kTestRoot &&
      memcmp(root->pbCertEncoded, kTestRoot, sizeof kTestRoot) == 0) {
    return 0;
  }
#endif
  return static_cast<long>(status.dwError);
}

}  // namespace

SignatureCheck check_signature(void* file, const wchar_t* path, std::wstring_view expected_signer) {
  WINTRUST_FILE_INFO info = {};
  info.cbStruct = sizeof info;
  info.pcwszFilePath = path;
  info.hFile = file;
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &info;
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
    if (leaf != nullptr && leaf->pCert != nullptr && signer->pChainContext != nullptr) {
      check.trust_status = microsoft_root_error(signer->pChainContext);
      check.signer = subject_attribute(leaf->pCert, szOID_COMMON_NAME);
      const std::wstring organization = subject_attribute(leaf->pCert, szOID_ORGANIZATION_NAME);
      if (check.trust_status != 0) {
        check.verdict = SignatureCheck::Verdict::not_microsoft_root;
      } else {
        check.verdict = signer_matches(check.signer, organization, expected_signer)
                            ? SignatureCheck::Verdict::signed_by_expected
                            : SignatureCheck::Verdict::other_signer;
      }
    }
  }
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return check;
}

std::wstring refusal_message(const SignatureCheck& check, std::wstring_view expected_signer) {
  const std::wstring expected(expected_signer);
  wchar_t code[16];
  std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(check.trust_status));
  switch (check.verdict) {
    case SignatureCheck::Verdict::signed_by_expected:
      return {};
    case SignatureCheck::Verdict::other_signer:
      return L"The downloaded WebView2 Runtime installer is signed by \"" + check.signer +
             L"\", not by " + expected + L", and was not run.";
    case SignatureCheck::Verdict::not_microsoft_root:
      return L"The downloaded WebView2 Runtime installer is signed by \"" + check.signer +
             L"\" under a root that is not Microsoft's (" + code + L") and was not run.";
    case SignatureCheck::Verdict::not_validly_signed:
      break;
  }
  return L"The downloaded WebView2 Runtime installer does not carry a valid signature of " +
         expected + L" (" + code + L") and was not run.";
}

}  // namespace kestrav::setup
