#pragma once
#include <string>
#include <vector>

#include "core/base/json_text.hpp"
#include "core/platform/credential_store.hpp"
#include "core/services/api_error.hpp"
#include "core/services/routed_fetch.hpp"

namespace tavrel {

struct AccountServiceOptions {
  std::string endpoint;  // https, path /v1
  std::string projectId;
  std::string databaseId;
};

// The account and document service (an Appwrite server), over its REST interface for web
// clients. The session travels in the X-Fallback-Cookies header; the value the server hands out
// is kept in the credential store under "cookieFallback" so that the session survives a restart.
// Failures are ApiError with the server's message, the HTTP status and the error type as code.
class AccountService {
 public:
  static constexpr const char* kFallbackName = "cookieFallback";

  AccountService(AccountServiceOptions options, RoutedFetch& fetch, CredentialStore& credentials)
      : options_(std::move(options)), fetch_(fetch), credentials_(credentials) {}

  const std::string& databaseId() const { return options_.databaseId; }

  Task<json> getAccount();
  Task<std::string> createJwt();
  // Replaces any session this client still holds.
  Task<json> createEmailPasswordSession(std::string email, std::string password);
  Task<void> deleteCurrentSession();
  // Forgets the session this client holds without telling the server (a sign-out it refused).
  void forgetSession() { credentials_.remove(kFallbackName); }
  Task<json> updateName(std::string name);

  // {"total","documents"}; `queries` from appwrite_query.
  Task<json> listDocuments(std::string collection, std::vector<std::string> queries);
  Task<json> createDocument(std::string collection, std::string documentId, json data);
  Task<json> getDocument(std::string collection, std::string documentId);
  Task<json> updateDocument(std::string collection, std::string documentId, json data);

 private:
  Task<json> call(std::string method, std::string path, std::optional<json> body);
  std::string documentsPath(const std::string& collection) const;
  void keepFallback(const HttpResponse& response);

  AccountServiceOptions options_;
  RoutedFetch& fetch_;
  CredentialStore& credentials_;
  bool onlySingularJwtPath_ = false;  // the server answered 404 on /account/jwts
};

}  // namespace tavrel
