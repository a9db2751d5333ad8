#pragma once
// The sandbox's own certificate authority and the loopback server certificate it signs, kept
// in the data folder so that a client trusts them across restarts.
#include <boost/asio/ssl/context.hpp>
#include <filesystem>

#include "core/platform/asio.hpp"

namespace tavrel::sandbox {

struct TlsFiles {
  std::filesystem::path caCertificate;  // ca.pem, what clients trust
  std::filesystem::path caKey;
  std::filesystem::path serverCertificate;
  std::filesystem::path serverKey;
};

// Creates the CA on first use and (re)issues the server certificate for 127.0.0.1 and
// localhost when it is missing, not signed by the CA or close to expiry. Keys are mode 0600.
TlsFiles ensureCertificates(const std::filesystem::path& dataDir);

// A TLS 1.2+ server context serving the server certificate.
void configureServerContext(asio::ssl::context& context, const TlsFiles& files);

}  // namespace tavrel::sandbox
