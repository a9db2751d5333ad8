#pragma once
#include <curl/curl.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace tavrel {

// Certificates from a PEM file that TLS connections trust on top of the system's CAs (the
// sandbox's own CA, for instance). Verification itself stays on.
class ExtraCertificates {
 public:
  // An empty path trusts nothing extra; an unreadable file is logged and trusts nothing extra.
  explicit ExtraCertificates(const std::string& pemFile);
  // Makes `easy` add the certificates to each new connection's trust store; `easy` must not
  // connect after this object is gone.
  void applyTo(CURL* easy) const;

 private:
  struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
  };
  static CURLcode addToContext(CURL* easy, void* sslContext, void* self);

  std::vector<std::unique_ptr<X509, X509Free>> certificates_;
};

}  // namespace tavrel
