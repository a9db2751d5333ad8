#pragma once
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/chat/import/import_choice_card.hpp"
#include "core/chat/import/import_services.hpp"
#include "tests/integration/core_fixture.hpp"
#include "tests/integration/page_harness.hpp"

namespace tavrel::test {

// The demo account signed in, with an empty integration configuration; imports run on the
// manual clock, which the helpers move past every rate-limit wait.
class ImportFixture : public CoreFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  ImportServices services(App& on) { return {on.identity(), on.api(), on.account(), clock, random}; }
  WorkspaceRecord workspaceOf(App& on);

  // Runs `task`; each time it sleeps, `onWait` sees the wait (ms) before the clock jumps past it.
  template <typename T>
  T runWaiting(Task<T> task, const std::function<void(std::int64_t)>& onWait = {}) {
    return runTaskWith(io, std::move(task), [&](const bool& finished) { waitThrough(finished, onWait); });
  }
  // Opens the card on `view` and waits for its profiles.
  void openCard(ImportChoiceCard& card, std::vector<StagedFile> files,
                ImportIntent intent = ImportIntent::Data);

  // "id,name" and `rows` numbered rows.
  static StagedFile csvFile(const std::string& name, std::size_t rows);
  // The data records of an integration, in the order they were stored.
  json recordsOf(const std::string& integrationId);
  // After `after` more record creations, the next `refused` ones answer 429.
  static void rateLimitRecords(std::size_t after, std::size_t refused);
  // How many requests of this method reached the path since the test began.
  static int requestsTo(const std::string& method, const std::string& path);
  // "METHOD path" of every request since the test began, oldest first.
  static std::vector<std::string> requestLog();
  static std::string documentsPath(const std::string& collection);
  // A new account, signed in on an App of its own, with a workspace when asked (but no
  // knowledge dataset).
  std::unique_ptr<App> newAccountApp(CredentialStore& store, bool withWorkspace);

  std::mt19937_64 random{std::random_device{}()};  // ids must differ between tests of one sandbox
  int cardChanges = 0;

 private:
  void waitThrough(const bool& finished, const std::function<void(std::int64_t)>& onWait);
};

}  // namespace tavrel::test
