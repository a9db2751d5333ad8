/*
 * Runs one coroutine through the core: sign in, look up the workspace, write a setting, read it
 * back and compare. The coroutine's result reaches the completion handler and becomes the exit
 * status.
 */
#include "shell/account_check.hpp"

#include <iostream>

#include "core/app/app.hpp"
#include "core/platform/iso_time.hpp"
#include "core/services/setting_documents.hpp"

namespace tavrel {
namespace {

Task<int> check(App& app, std::string email, std::string password) {
  try {
    co_await app.account().createEmailPasswordSession(email, password);
    // Drops what was cached before the session existed, so the lookup has to see the new sign-in.
    app.api().clearAuthCache();
    app.identity().clearIdentityCache();
    auto workspace = co_await app.identity().lookupWorkspace();
    if (!workspace) {
      std::cerr << "check: signed in, but the account could not be read\n";
      co_return 1;
    }
    std::cout << "signed in: " << workspace->email << " (user " << workspace->userId << ")\n";
    std::cout << "organisation: " << (workspace->organisationId.empty() ? "none" : workspace->organisationId)
              << "\n";
    const json value{{"checkedAt", formatIsoUtc(app.clock().nowMs())}};
    const SettingScope mine{workspace->userId, std::nullopt};
    co_await setSetting(app.api(), "cli_check", value, mine);
    auto stored = co_await getSetting(app.api(), "cli_check", mine);
    std::cout << "setting cli_check: " << stored.dump() << "\n";
    // The time in the value tells this write from one left by an earlier run, so a stale setting
    // fails the check.
    co_return stored == value ? 0 : 1;
  } catch (const ApiError& e) {
    std::cerr << "check failed: " << e.message << " (status " << e.status << ")\n";
    co_return 1;
  }
}

}  // namespace

int runAccountCheck(const std::string& email, std::string password) {
  asio::io_context io;
  RealClock clock;
  // A check from the command line leaves nothing in the keyring.
  MemoryCredentialStore credentials;
  App app(io, Config::fromEnvironment(), credentials, clock);
  int status = 1;
  // An exception other than ApiError arrives here as `e` and also counts as 1. `app` must live
  // until run() returns, as the coroutine holds a reference to it.
  asio::co_spawn(io, check(app, email, std::move(password)),
                 [&](std::exception_ptr e, int result) { status = e ? 1 : result; });
  io.run();
  return status;
}

}  // namespace tavrel
