/*
 * Creates, stores and renews a private certificate authority and a loopback server certificate
 * signed by it, then loads the latter into a TLS context. ensureCertificates reads the four PEM
 * files and reissues a pair that is missing, mismatched or near expiry. The authority is settled
 * first, because the server certificate is checked against its key. configureServerContext needs
 * the files to exist, so it comes after.
 */
#include "sandbox/tls_certificates.hpp"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tavrel::sandbox {
namespace {

namespace fs = std::filesystem;

constexpr long kCaDays = 3650;
// Short enough for clients that refuse long-lived server certificates.
constexpr long kServerDays = 397;
// Renewal happens only when ensureCertificates runs, so this is also the margin a long-running
// process has before its certificate expires.
constexpr long kRenewBeforeDays = 30;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;
using Bio = std::unique_ptr<BIO, BioFree>;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("certificates: " + what);
}

// Writes a temporary file beside the target and renames it over the target, so a reader finds
// either the old content or the complete new one.
void writeFile(const fs::path& path, const std::string& text, mode_t mode) {
  const auto temporary = fs::path(path.string() + ".tmp");
  // The mode given to open applies only to a new file and is cut by the umask; fchmod also covers
  // a temporary file left from an earlier run.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) fail("cannot write " + temporary.string());
  ::fchmod(fd, mode);
  // A short write counts as a failure, so a truncated file never replaces the target.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written) fail("cannot write " + temporary.string());
  fs::rename(temporary, path);
}

std::string pemText(const std::function<int(BIO*)>& writer) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || writer(bio.get()) != 1) fail("cannot encode PEM");
  char* data = nullptr;
  // `data` points into the BIO's own memory, so the text is copied out before `bio` is freed.
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

Bio readBio(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return nullptr;
  return Bio(BIO_new_file(path.c_str(), "r"));
}

// Null when the file is missing, can't be opened or holds no readable key; the caller then makes a
// new pair. readCert does the same.
Key readKey(const fs::path& path) {
  auto bio = readBio(path);
  return Key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

Cert readCert(const fs::path& path) {
  auto bio = readBio(path);
  return Cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

Key newKey() {
  Key key(EVP_EC_gen("P-256"));
  if (!key) fail("cannot create a key");
  return key;
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) fail("cannot build an extension");
  // X509_add_ext stores a copy, at the end for -1, so the extension built here is still ours to
  // free.
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

// A certificate for `key` named `commonName`, signed by the issuer (itself when null).
Cert issue(EVP_PKEY* key, const char* commonName, long days, X509* issuer, EVP_PKEY* issuerKey) {
  Cert cert(X509_new());
  // X.509 versions are encoded from zero: 2 means version 3, the one that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  RAND_bytes(serial, sizeof serial);
  serial[0] &= 0x7f;  // positive
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get()));
  BN_free(number);
  // Starts an hour in the past, so a client whose clock is slightly behind still accepts a new
  // certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Tavrel Sandbox"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  // For the authority the signer is the certificate itself, so its subject must be complete before
  // being copied as the issuer.
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  X509_set_pubkey(cert.get(), key);
  // The order matters: "hash" is computed from the public key set above, and the authority
  // identifier is taken from the signer's subject key identifier, which for a self-signed
  // certificate is the one added here.
  addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
  addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
  if (!issuer) {
    // pathlen:0 lets the authority sign server certificates but no further authorities.
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    // Clients match the host against these names rather than the common name, so another address
    // or host name has to be added here.
    addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  }
  // Signing comes last because the signature covers all the fields and extensions set above.
  if (X509_sign(cert.get(), issuer ? issuerKey : key, EVP_sha256()) == 0) fail("cannot sign a certificate");
  return cert;
}

// The key is written before the certificate. If the process stops between the two, they no longer
// match, and the next ensureCertificates call issues a new pair.
void save(const Cert& cert, const Key& key, const fs::path& certPath, const fs::path& keyPath) {
  writeFile(keyPath, pemText([&](BIO* bio) {
              return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
            }),
            0600);
  writeFile(certPath, pemText([&](BIO* bio) { return PEM_write_bio_X509(bio, cert.get()); }), 0644);
}

// Checks the signature and the time left: a 397-day certificate is replaced once 30 days or fewer
// remain, about day 367. X509_cmp_time returns 0 for a time it can't read, which also counts as
// unusable.
bool usable(X509* cert, EVP_PKEY* issuerKey) {
  std::time_t renewBy = std::time(nullptr) + kRenewBeforeDays * 24 * 3600;
  return X509_verify(cert, issuerKey) == 1 && X509_cmp_time(X509_get0_notAfter(cert), &renewBy) > 0;
}

}  // namespace

TlsFiles ensureCertificates(const fs::path& dataDir) {
  TlsFiles files{dataDir / "ca.pem", dataDir / "ca-key.pem", dataDir / "server.pem",
                 dataDir / "server-key.pem"};
  Key caKey = readKey(files.caKey);
  Cert ca = readCert(files.caCertificate);
  // The null checks must stay in front, as the later calls use both objects. Replacing the
  // authority means that clients have to trust the new ca.pem.
  if (!caKey || !ca || X509_check_private_key(ca.get(), caKey.get()) != 1 || !usable(ca.get(), caKey.get())) {
    caKey = newKey();
    ca = issue(caKey.get(), "Tavrel Sandbox CA", kCaDays, nullptr, nullptr);
    save(ca, caKey, files.caCertificate, files.caKey);
  }
  Key serverKey = readKey(files.serverKey);
  Cert server = readCert(files.serverCertificate);
  // A server certificate signed by a replaced authority fails `usable` here, so a new authority
  // always brings a new server certificate.
  if (!serverKey || !server || X509_check_private_key(server.get(), serverKey.get()) != 1 ||
      !usable(server.get(), caKey.get())) {
    serverKey = newKey();
    server = issue(serverKey.get(), "localhost", kServerDays, ca.get(), caKey.get());
    save(server, serverKey, files.serverCertificate, files.serverKey);
  }
  return files;
}

void configureServerContext(asio::ssl::context& context, const TlsFiles& files) {
  context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                      asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                      asio::ssl::context::no_tlsv1_1);
  context.use_certificate_chain_file(files.serverCertificate.string());
  // Loaded after the certificate, so that OpenSSL can check that the key belongs to it.
  context.use_private_key_file(files.serverKey.string(), asio::ssl::context::pem);
}

}  // namespace tavrel::sandbox
