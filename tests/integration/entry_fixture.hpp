#pragma once
#include <string>

#include "tests/integration/core_fixture.hpp"
#include "tests/integration/page_harness.hpp"

namespace tavrel::test {

// The core on the sandbox with the human-check configuration the sandbox prints, and the
// sandbox-side steps the frame and account-entry tests share.
class EntryFixture : public CoreFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the loop until `done` holds; a test failure when it does not in time.
  void waitFor(const std::function<bool()>& done);
  // Lets everything that is ready now run (answers already in, wake-ups after advance()).
  void settle();

  // A new account without a workspace; returns its e-mail. Its password is kPassword.
  static std::string newAccount();
  void signInAs(const std::string& email, const std::string& password = kPassword);
  // Ends the session of `app`, if there is one.
  void signOut();
  // A token of the sandbox's human check, as its widget gets one when ticked.
  static std::string humanCheckToken();
  // What GET /api/ai/usage answers for every organisation.
  static void setUsage(const json& record);
  static std::string documentsPath(const std::string& collection);
  // The collection's documents that the signed-in user of `app` can see.
  json documentsOf(const std::string& collection);

  static constexpr const char* kPassword = "a-long-password";
};

}  // namespace tavrel::test
