#pragma once
#include <memory>

#include "core/app/config.hpp"
#include "core/platform/clock.hpp"
#include "core/platform/credential_store.hpp"
#include "core/services/account_service.hpp"
#include "core/services/http_service.hpp"
#include "core/services/identity_lookup.hpp"
#include "core/services/routed_fetch.hpp"
#include "core/services/service_client.hpp"

namespace tavrel {

// The process-wide part of the core: configuration and the services every window shares. Lives
// on the core's io_context thread.
class App {
public:
  App(asio::io_context& io, Config config, CredentialStore& credentials, Clock& clock);

  asio::io_context& io() { return io_; }
  const Config& config() const { return config_; }
  Clock& clock() { return clock_; }
  HttpService& http() { return http_; }
  RoutedFetch& fetch() { return fetch_; }
  AccountService& account() { return account_; }
  ServiceClient& api() { return api_; }
  IdentityLookup& identity() { return identity_; }

private:
  asio::io_context& io_;
  Config config_;
  Clock& clock_;
  HttpService http_;
  UnreachableTransport noViewFetch_;
  RoutedFetch fetch_;
  AccountService account_;
  ServiceClient api_;
  IdentityLookup identity_;
};

}  // namespace tavrel
