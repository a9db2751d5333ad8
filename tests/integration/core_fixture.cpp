/*
 * Starts the sandbox process and builds Apps from the addresses it reports. SetUp resets the
 * sandbox before it makes the App, so state from an earlier test is gone by then. The run()
 * helpers drive the App's tasks on the fixture's own io context.
 */
#include "tests/integration/core_fixture.hpp"

namespace tavrel::test {

ApiError apiErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ApiError& e) {
    return e;
  }
  // ADD_FAILURE records the failure but does not return, so a placeholder error follows.
  ADD_FAILURE() << "no ApiError";
  return ApiError("", -1);
}

void CoreFixture::SetUpTestSuite() {
  // The pointer is shared by all suites, so later ones reuse the running process.
  if (!sandbox) sandbox = std::make_unique<SandboxProcess>();
}

void CoreFixture::SetUp() {
  sandbox->reset();
  app = makeApp(credentials);
}

Config CoreFixture::sandboxConfig() {
  Config config;
  config.apiUrl = sandbox->env("TAVREL_API_URL");
  config.appwriteEndpoint = sandbox->env("TAVREL_APPWRITE_ENDPOINT");
  config.appwriteProject = sandbox->env("TAVREL_APPWRITE_PROJECT");
  config.appwriteDatabase = sandbox->env("TAVREL_APPWRITE_DATABASE");
  config.portalUrl = sandbox->env("TAVREL_PORTAL_URL");
  config.extraCaFile = sandbox->env("TAVREL_EXTRA_CA_FILE");
  return config;
}

std::unique_ptr<App> CoreFixture::makeApp(CredentialStore& store) {
  return std::make_unique<App>(io, sandboxConfig(), store, clock);
}

void CoreFixture::signIn(App& target) {
  run(target.account().createEmailPasswordSession(sandbox->demoEmail(), sandbox->demoPassword()));
  target.api().clearAuthCache();
  target.identity().clearIdentityCache();
}

}  // namespace tavrel::test
