#pragma once
#include <random>

#include "core/platform/clock.hpp"
#include "core/services/account_service.hpp"
#include "core/services/identity_lookup.hpp"
#include "core/services/service_client.hpp"

namespace tavrel {

// What an import reaches: the account lookup, the Tavrel API, the document service, the clock
// for ids, times and the rate-limit waits, and the random source of ids and waits.
struct ImportServices {
  IdentityLookup& identity;
  ServiceClient& api;
  AccountService& account;
  Clock& clock;
  std::mt19937_64& random;
};

}  // namespace tavrel
