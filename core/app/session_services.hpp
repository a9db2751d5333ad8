#pragma once
#include "core/app/config.hpp"
#include "core/platform/clock.hpp"
#include "core/platform/credential_store.hpp"
#include "core/services/account_service.hpp"
#include "core/services/identity_lookup.hpp"
#include "core/services/routed_fetch.hpp"
#include "core/services/service_client.hpp"

namespace tavrel {

// The service access of one interface: its transport choice, the account service, the Tavrel
// API client with its credential cache, and the identity cache.
struct SessionServices {
  // `coreHttp` is the core's HTTP service (null: the view's fetch only); `viewFetch` is the web
  // view's own fetch.
  SessionServices(const Config& config, HttpTransport* coreHttp, HttpTransport& viewFetch,
                  CredentialStore& credentials, Clock& clock)
      : fetch(coreHttp, viewFetch, clock),
        account(
            AccountServiceOptions{config.appwriteEndpoint, config.appwriteProject, config.appwriteDatabase},
            fetch, credentials),
        api(config.apiUrl, clock, fetch, account),
        identity(account, clock) {}

  RoutedFetch fetch;
  AccountService account;
  ServiceClient api;
  IdentityLookup identity;
};

}  // namespace tavrel
