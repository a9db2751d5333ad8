/*
 * Loads extra CA certificates once and adds them to the trust store of curl's TLS contexts. The
 * constructor fills the list, `applyTo` registers a callback on a handle, and curl runs
 * `addToContext` when it sets up a TLS context.
 */
#include "core/services/curl_extra_certificates.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include "core/platform/log.hpp"

namespace tavrel {

ExtraCertificates::ExtraCertificates(const std::string& pemFile) {
  if (pemFile.empty()) return;
  if (BIO* file = BIO_new_file(pemFile.c_str(), "r")) {
    // Each certificate read is owned by the list. Reading stops at the end of the file or at the
    // first unreadable entry, and those before it are kept.
    while (X509* certificate = PEM_read_bio_X509(file, nullptr, nullptr, nullptr))
      certificates_.emplace_back(certificate);
    BIO_free(file);
  }
  ERR_clear_error();  // the end of the file reads as an error
  if (certificates_.empty()) log::warn("No certificate could be read from the extra CA file " + pemFile);
}

void ExtraCertificates::applyTo(CURL* easy) const {
  if (certificates_.empty()) return;
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &ExtraCertificates::addToContext);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, const_cast<ExtraCertificates*>(this));
}

// The store takes its own reference to each certificate, so the list keeps its ownership.
CURLcode ExtraCertificates::addToContext(CURL*, void* sslContext, void* self) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  // The store may be shared between connections: adding a certificate twice is harmless.
  for (const auto& certificate : static_cast<const ExtraCertificates*>(self)->certificates_)
    X509_STORE_add_cert(store, certificate.get());
  ERR_clear_error();
  return CURLE_OK;
}

}  // namespace tavrel
