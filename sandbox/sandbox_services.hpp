#pragma once
// What the route groups share: the options, the clock and the stores of one sandbox.
#include "core/platform/clock.hpp"
#include "sandbox/abuse_limits.hpp"
#include "sandbox/account_store.hpp"
#include "sandbox/appwrite_auth.hpp"
#include "sandbox/document_store.hpp"
#include "sandbox/fault_scripts.hpp"
#include "sandbox/insight_store.hpp"
#include "sandbox/jwt_signer.hpp"
#include "sandbox/request_log.hpp"
#include "sandbox/sandbox_options.hpp"
#include "sandbox/settings_store.hpp"
#include "sandbox/write_rate_limit.hpp"

namespace tavrel::sandbox {

struct SandboxServices {
  const SandboxOptions& options;
  const Clock& clock;
  AccountStore& accounts;
  JwtSigner& jwts;
  AppwriteAuth& auth;
  DocumentStore& documents;
  SettingsStore& settings;
  InsightStore& insights;
  FaultScripts& scripts;
  RequestLog& requests;
  WriteRateLimit& rateLimits;
  AbuseLimits& abuseLimits;
};

}  // namespace tavrel::sandbox
