#pragma once
#include "core/app/config.hpp"
#include "core/app/session_services.hpp"
#include "core/platform/clock.hpp"
#include "core/platform/credential_store.hpp"
#include "core/services/http_service.hpp"

namespace tavrel {

// The process-wide part of the core: configuration, the HTTP service, the credential store and
// the desktop interface's service access. Lives on the core's io_context thread.
class App {
 public:
  App(asio::io_context& io, Config config, CredentialStore& credentials, Clock& clock);

  asio::io_context& io() { return io_; }
  const Config& config() const { return config_; }
  Clock& clock() { return clock_; }
  CredentialStore& credentials() { return credentials_; }
  HttpService& http() { return http_; }

  // The desktop interface's services; the desktop window attaches its view's fetch as fallback.
  SessionServices& desktop() { return desktop_; }
  // The desktop window's own fetch becomes the fallback transport; null detaches it.
  void attachViewFetch(HttpTransport* viewFetch) {
    desktop_.fetch.setViewFetch(viewFetch ? *viewFetch : noViewFetch_);
  }
  RoutedFetch& fetch() { return desktop_.fetch; }
  AccountService& account() { return desktop_.account; }
  ServiceClient& api() { return desktop_.api; }
  IdentityLookup& identity() { return desktop_.identity; }

 private:
  asio::io_context& io_;
  Config config_;
  CredentialStore& credentials_;
  Clock& clock_;
  HttpService http_;
  UnreachableTransport noViewFetch_;
  SessionServices desktop_;
};

}  // namespace tavrel
