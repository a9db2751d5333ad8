/*
 * Drives the card on which the user chooses how staged files are used, up to the point where a
 * request would be sent. open() shows the files at once and profiles them in the background; the
 * change callback signals that results are in, and the tests run the event loop until then. State
 * is read through viewState(), which is null while the card is closed.
 */
#include "core/chat/import/import_choice_card.hpp"

#include <gtest/gtest.h>

#include "tests/integration/page_harness.hpp"
#include "tests/support/run_loop.hpp"
#include "tests/unit/chat/files/staged_files.hpp"

namespace tavrel {
namespace {

using test::stagedFile;

// The card on an App that is never online: everything here happens before any request.
class ImportChoiceCardTest : public ::testing::Test {
 protected:
  static Config offline() {
    Config config;
    config.apiUrl = "https://127.0.0.1:9/api";
    config.appwriteEndpoint = "https://127.0.0.1:9/v1";
    config.portalUrl = "https://127.0.0.1:9/portal";
    return config;
  }

  // Opens the card and waits for its profiles.
  void openAndProfile(std::vector<StagedFile> files, std::string question = "",
                      ImportIntent intent = ImportIntent::Data) {
    // changes keeps counting when a test opens the card several times, so the wait compares with
    // the count before this open. The first change after open() is taken as the arrival of the
    // profiles.
    const auto before = changes;
    card.open(std::move(files), std::move(question), intent);
    ASSERT_TRUE(test::runUntil(io, [&] { return changes > before; })) << "no profiles";
  }
  json view() const { return card.viewState(); }

  // The order of the members matters: they are destroyed in reverse, so the card goes first, while
  // the loop, the app and the counter its callback raises still exist.
  asio::io_context io;
  ManualClock clock;
  MemoryCredentialStore credentials;
  App app{io, offline(), credentials, clock};
  test::PageHarness harness{app, false};
  int changes = 0;
  ImportChoiceCard card{harness, [this] { ++changes; }};
};

const StagedFile kSales = stagedFile("sales.csv", "region,amount\nNorth,10\nSouth,20\nEast,5\n");
const StagedFile kGuide = stagedFile("guide.pdf", "%PDF-1.4", "application/pdf");
// The name says workbook but the bytes are not one, so profiling fails; the card then lists the
// file as a document with an error.
const StagedFile kBroken = stagedFile("broken.xlsx", "not a workbook");

// Analytics starts on when the intent is Data and at least one file has a profile; otherwise AI
// Knowledge does. One card serves the whole table, so this also shows that opening it again resets
// the choices.
TEST_F(ImportChoiceCardTest, StartsFromTheIntentAndTheKindsOfFiles) {
  struct Case {
    const char* name;
    std::vector<StagedFile> files;
    ImportIntent intent;
    bool analytics, knowledge;  // once profiled
  };
  for (const auto& [name, files, intent, analytics, knowledge] : std::initializer_list<Case>{
           {"spreadsheet, data", {kSales}, ImportIntent::Data, true, false},
           {"spreadsheet, knowledge", {kSales}, ImportIntent::Knowledge, false, true},
           {"document, data", {kGuide}, ImportIntent::Data, false, true},
           {"document, knowledge", {kGuide}, ImportIntent::Knowledge, false, true},
           {"unreadable spreadsheet", {kBroken}, ImportIntent::Data, false, true},
           {"unreadable and readable", {kBroken, kSales}, ImportIntent::Data, true, false},
       }) {
    SCOPED_TRACE(name);
    openAndProfile(files, "", intent);
    EXPECT_EQ(view()["analytics"], analytics);
    EXPECT_EQ(view()["knowledge"], knowledge);
    EXPECT_EQ(view()["feed"], false);
  }
}

TEST_F(ImportChoiceCardTest, ShowsFilesAtOnceAndTheirProfilesWhenRead) {
  // The loop has not run yet, so no profile can have arrived and even the spreadsheet reads
  // "document".
  card.open({kSales, kBroken, kGuide}, "Which region grew?");
  auto shown = view();
  EXPECT_EQ(shown["heading"], "Add 3 files to your workspace");
  EXPECT_EQ(shown["subtitle"], "Choose how Tavrel should use it. Nothing is saved until you import.");
  EXPECT_EQ(shown["questionLine"], "Then: “Which region grew?”");
  EXPECT_EQ(shown["files"][0], (json{{"name", "sales.csv"}, {"detail", "document"}, {"error", ""}}));
  EXPECT_EQ(shown["showDataChoices"], false);  // still profiling: only AI Knowledge applies
  EXPECT_TRUE(shown["detectedFields"].is_null());

  ASSERT_TRUE(test::runUntil(io, [&] { return changes > 0; }));
  shown = view();
  EXPECT_EQ(shown["files"],
            (json{{{"name", "sales.csv"}, {"detail", "3 rows · 2 fields"}, {"error", ""}},
                  {{"name", "broken.xlsx"}, {"detail", "document"}, {"error", "Could not read this file"}},
                  {{"name", "guide.pdf"}, {"detail", "document"}, {"error", ""}}}));
  EXPECT_EQ(shown["showDataChoices"], true);
  EXPECT_EQ(shown["detectedFields"], (json{{"names", {"region", "amount"}}, {"more", ""}}));
  EXPECT_EQ(shown["importLabel"], "Import");
  EXPECT_EQ(shown["progress"], "");
  EXPECT_EQ(shown["importDisabled"], false);

  card.toggle("analytics", false);
  card.toggle("feed", true);
  shown = view();
  EXPECT_EQ(shown["analytics"], false);
  EXPECT_EQ(shown["feed"], true);
  // Analytics is off already and the feed is on, so this shows that the feed alone does not count
  // as a choice.
  card.toggle("knowledge", false);
  EXPECT_EQ(view()["importDisabled"], true);
}

// The guide comes first but has no profile, so the fields come from the second file. Ten of its 13
// columns are named and the other 3 become "+3 more".
TEST_F(ImportChoiceCardTest, NamesTheFirstTenDetectedFields) {
  std::string header, row;
  for (int column = 1; column <= 13; ++column) {
    header += (column > 1 ? "," : "") + std::string("f") + std::to_string(column);
    row += (column > 1 ? ",1" : "1");
  }
  openAndProfile({kGuide, stagedFile("wide.csv", header + "\n" + row + "\n")});
  const auto detected = view()["detectedFields"];
  EXPECT_EQ(detected["names"].size(), 10u);
  EXPECT_EQ(detected["names"][9], "f10");
  EXPECT_EQ(detected["more"], "+3 more");
  EXPECT_EQ(view()["heading"], "Add 2 files to your workspace");
}

TEST_F(ImportChoiceCardTest, RemovingFilesKeepsAnalyticsOnlyWithAProfileAndTheLastCloses) {
  openAndProfile({kSales, kGuide});
  EXPECT_EQ(view()["analytics"], true);
  // Indexes shift after a removal: guide.pdf moves to 0, which is why the last call removes index
  // 0 again. With no profile left Analytics goes off, and AI Knowledge is not switched on in its
  // place.
  card.removeFile(0);
  EXPECT_EQ(view()["analytics"], false);
  EXPECT_EQ(view()["knowledge"], false);  // left as it was
  EXPECT_EQ(view()["heading"], "Add this file to your workspace");
  card.removeFile(5);  // no such file
  EXPECT_TRUE(card.isOpen());
  card.removeFile(0);
  EXPECT_FALSE(card.isOpen());
  EXPECT_TRUE(view().is_null());
}

TEST_F(ImportChoiceCardTest, ImportRefusesWithoutAChoiceAndWithNothingToImport) {
  openAndProfile({kSales});
  card.toggle("analytics", false);
  // A refused import returns false and leaves the card open with the reason in "error", so the
  // user can still choose.
  EXPECT_FALSE(test::runTask(io, card.runImport()));
  EXPECT_EQ(view()["error"], "Choose Analytics, AI Knowledge, or both.");
  EXPECT_TRUE(card.isOpen());

  // Pressed while still profiling: no file has a profile, so Analytics applies to none. The
  // import runs on a loop of its own, so that the profile (due on the card's loop) cannot arrive.
  card.open({kSales}, "");
  // Until the profiles arrive the choice follows the intent, so Analytics is on although no file
  // can use it yet.
  EXPECT_EQ(view()["analytics"], true);
  asio::io_context elsewhere;
  EXPECT_FALSE(test::runTask(elsewhere, card.runImport()));
  EXPECT_EQ(view()["error"], "Nothing was imported.");
  EXPECT_EQ(view()["busy"], false);
}

TEST_F(ImportChoiceCardTest, ANewCardReplacesTheOpenOneAndClosingForgetsIt) {
  openAndProfile({kSales}, "first");
  card.open({kGuide}, "second", ImportIntent::Knowledge);
  EXPECT_EQ(card.question(), "second");
  ASSERT_EQ(card.files().size(), 1u);
  EXPECT_EQ(card.files()[0].name, "guide.pdf");
  EXPECT_EQ(view()["showDataChoices"], false);
  card.close();
  EXPECT_FALSE(card.isOpen());
  // An empty file list leaves the card closed, even when a question comes with it.
  card.open({}, "nothing to show");
  EXPECT_FALSE(card.isOpen());
}

}  // namespace
}  // namespace tavrel
