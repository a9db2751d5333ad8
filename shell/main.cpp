// tavrel-agent: until the desktop window lands, a command-line check of the core against the
// configured services (sign in, identity, organisation, a setting written and read back).
#include <iostream>
#include <string>

#include "core/app/app.hpp"
#include "core/platform/iso_time.hpp"
#include "core/services/setting_documents.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: tavrel-agent [--version] [--help]\n"
    "       tavrel-agent --check --email ADDRESS   (password on standard input)\n";

tavrel::Task<int> runCheck(tavrel::App& app, std::string email, std::string password) {
  using namespace tavrel;
  try {
    co_await app.account().createEmailPasswordSession(email, password);
    app.api().clearAuthCache();
    app.identity().clearIdentityCache();
    auto workspace = co_await app.identity().lookupWorkspace();
    if (!workspace) {
      std::cerr << "check: signed in, but the account could not be read\n";
      co_return 1;
    }
    std::cout << "signed in: " << workspace->email << " (user " << workspace->userId << ")\n";
    std::cout << "organisation: " << (workspace->organisationId.empty() ? "none" : workspace->organisationId) << "\n";
    const json value{{"checkedAt", formatIsoUtc(app.clock().nowMs())}};
    co_await setSetting(app.api(), "cli_check", value, SettingScope{workspace->userId, std::nullopt});
    auto stored = co_await getSetting(app.api(), "cli_check", SettingScope{workspace->userId, std::nullopt});
    std::cout << "setting cli_check: " << stored.dump() << "\n";
    co_return stored == value ? 0 : 1;
  } catch (const ApiError& e) {
    std::cerr << "check failed: " << e.message << " (status " << e.status << ")\n";
    co_return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string email;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--version") {
      std::cout << "Tavrel Agent " << tavrel::kAppVersion << "\n";
      return 0;
    } else if (argument == "--help") {
      std::cout << kUsage;
      return 0;
    } else if (argument == "--check") {
      check = true;
    } else if (argument == "--email" && i + 1 < argc) {
      email = argv[++i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (!check || email.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  std::string password;
  std::getline(std::cin, password);

  boost::asio::io_context io;
  tavrel::RealClock clock;
  tavrel::MemoryCredentialStore credentials;
  tavrel::App app(io, tavrel::Config::fromEnvironment(), credentials, clock);
  int status = 1;
  boost::asio::co_spawn(io, runCheck(app, email, std::move(password)), [&](std::exception_ptr e, int result) {
    status = e ? 1 : result;
  });
  io.run();
  return status;
}
