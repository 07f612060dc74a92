/*
 * Walks the ROOT store and joins its certificates into one PEM text. One that cannot be converted
 * is skipped, and a store that does not open gives a warning and empty text.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <wincrypt.h>

#include "platform/tls_roots.hpp"
#include "util/log.hpp"

namespace orvane::platform {

std::string SystemRootCertificates() {
  const HCERTSTORE store = ::CertOpenSystemStoreW(0, L"ROOT");
  if (store == nullptr) {
    log::Warning("unable to open the system's ROOT certificate store");
    return "";
  }
  std::string pem;
  const CERT_CONTEXT* certificate = nullptr;
  // Each call frees the certificate passed in, so `continue` leaks nothing and none is left to
  // free after the loop.
  while ((certificate = ::CertEnumCertificatesInStore(store, certificate)) != nullptr) {
    DWORD size = 0;
    const DWORD flags = CRYPT_STRING_BASE64HEADER;
    // The first conversion only measures the text, the second writes it.
    if (!::CryptBinaryToStringA(certificate->pbCertEncoded, certificate->cbCertEncoded, flags,
                                nullptr, &size)) {
      continue;
    }
    std::string text(size, '\0');
    if (!::CryptBinaryToStringA(certificate->pbCertEncoded, certificate->cbCertEncoded, flags,
                                text.data(), &size)) {
      continue;
    }
    // Without the terminating NUL, which Wine counts in `size`.
    text.resize(size);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    pem += text;
  }
  ::CertCloseStore(store, 0);
  return pem;
}

}  // namespace orvane::platform
