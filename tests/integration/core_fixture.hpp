#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/app/app.hpp"
#include "tests/support/run_loop.hpp"
#include "tests/support/sandbox_process.hpp"

namespace tavrel::test {

// The ApiError that `call` fails with (a test failure when it does not fail).
ApiError apiErrorOf(const std::function<void()>& call);

// One sandbox for the whole program; each test builds its own App on a manual clock.
class CoreFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;

  static Config sandboxConfig();
  std::unique_ptr<App> makeApp(CredentialStore& credentials);
  // Signs the demo account in on `app` and empties both caches, as sign-in does.
  void signIn(App& app);
  std::string demoOrganisation() {
    return run(app->identity().currentIdentity()).organisationId.value_or("");
  }

  template <typename T>
  T run(Task<T> task) {
    return runTask(io, std::move(task));
  }
  void run(Task<void> task) { runTask(io, std::move(task)); }

  static inline std::unique_ptr<SandboxProcess> sandbox;
  asio::io_context io;
  ManualClock clock;
  MemoryCredentialStore credentials;
  std::unique_ptr<App> app;
};

}  // namespace tavrel::test
