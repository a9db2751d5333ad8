/*
 * Runs whole imports against the sandbox server, from the choice card or straight from the import
 * functions, and checks the outcome from several sides: the returned result, what the card shows,
 * the stored documents and settings, and the log of requests. Many tests loop over a table of
 * cases and reset the sandbox for each, which starts the request log again but keeps the stored
 * configuration, so cases that need an empty one write it themselves. Failures are scripted before
 * the import starts. Rate-limit waits pass on the manual clock, whose start,
 * 2026-01-01T00:00:00.000Z, appears in expected timestamps.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "core/chat/agent_stream.hpp"
#include "core/chat/files/file_reading.hpp"
#include "core/chat/import/data_record.hpp"
#include "core/chat/import/data_source_import.hpp"
#include "core/chat/import/import_announcement.hpp"
#include "core/chat/import/knowledge_upload.hpp"
#include "core/chat/import/record_creation.hpp"
#include "core/services/data_source_listing.hpp"
#include "core/services/integrations_config.hpp"
#include "core/services/setting_documents.hpp"
#include "tests/integration/import_fixture.hpp"

namespace tavrel::test {
namespace {

using ImportTest = ImportFixture;

// Expected inside the card's errors. It already ends in a full stop, so the text after it is
// joined with just a space, whereas "Server Error" gains a full stop first.
const std::string kRateLimitMessage =
    "Rate limit for the current endpoint has been exceeded. Please try again after some time.";
// Ends the messages about imported spreadsheets, which have fields to click; the message for a
// document goes without it.
const std::string kClickLine = "\n\nClick a field below to ask about it, or ask your own question.";

// Built directly, without the reading step that csvFile uses. The content has little more than the
// opening of a PDF, which is enough because the tests either upload it or see it refused as a data
// source.
StagedFile pdfFile(const std::string& name = "guide.pdf") {
  return StagedFile{name, "application/pdf", std::make_shared<const std::string>("%PDF-1.4 tavrel guide")};
}

// Opened as binary so that the bytes reach the reader unchanged. The empty media type leaves the
// file name to tell the format. A file that cannot be opened yields empty content here, so a wrong
// name shows up later, as a failed import.
StagedFile fixtureFile(const std::string& folder, const std::string& name) {
  std::ifstream in(std::string(TAVREL_FIXTURES_DIR) + "/" + folder + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return stageFileReadNow(name, "", std::make_shared<const std::string>(std::move(bytes).str()));
}

// raw_data is JSON kept as a string inside the record, so it needs a parse of its own. A value
// that is not a string throws and fails the test.
json rawDataOf(const json& record) {
  return json::parse(record["raw_data"].get<std::string>());
}

// At most 300 rows are stored however long the file is, and the total is kept beside them. Writing
// the entry first matters to the later tests too: an import that stops halfway still has an entry
// that its rows belong to.
TEST_F(ImportTest, StoresTheFirst300RowsOneByOneAfterWritingTheEntry) {
  // One size at the limit and one just past it: 300 rows are all stored without a summary, while
  // 301 rows are cut to 300 and gain a summary record.
  for (const std::size_t rows : {300u, 301u}) {
    SCOPED_TRACE(rows);
    sandbox->reset();
    // Read rather than assumed empty, since the second round can find the entry that the first one
    // wrote.
    const auto before = run(readIntegrationsConfig(app->api(), workspaceOf(*app)));
    PageHarness view(*app, false);
    ImportChoiceCard card(view, [this] { ++cardChanges; });
    openCard(card, {csvFile("sales.csv", rows)});
    // Shows up twice below, as aiFeed on the returned record and as ai_feed_enabled in the stored
    // entry.
    card.toggle("feed", true);
    const auto result = runWaiting(card.runImport());
    ASSERT_TRUE(result);
    EXPECT_FALSE(card.isOpen());
    ASSERT_EQ(result->records.size(), 1u);
    const auto& record = result->records.front();
    ASSERT_TRUE(record.integrationId);
    EXPECT_TRUE(std::regex_match(*record.integrationId, std::regex("file_[0-9a-f]{20}")));
    EXPECT_EQ(record.storedRows, 300u);
    EXPECT_EQ(record.profile.rowCount, rows);
    EXPECT_TRUE(record.aiFeed);
    ASSERT_EQ(result->messages.size(), 1u);
    EXPECT_EQ(result->messages[0].content, "Imported **sales** — 300 of " + std::to_string(rows) +
                                               " rows, 2 fields · Analytics." + kClickLine);

    // The entry is written first, before any row, and the earlier entries follow it.
    const auto log = requestLog();
    // If the settings were not written at all, find returns log.end(), which cannot come before
    // firstRow, so the comparison fails in that case as well.
    const auto write = std::find(log.begin(), log.end(), "POST /api/settings");
    const auto firstRow = std::find(log.begin(), log.end(), "POST " + documentsPath("integration_data"));
    EXPECT_LT(write, firstRow);
    const auto entries = run(readIntegrationsConfig(app->api(), workspaceOf(*app)));
    ASSERT_EQ(entries.size(), before.size() + 1);
    EXPECT_EQ(entries[0]["id"], *record.integrationId);
    EXPECT_EQ(entries[0]["name"], "sales");
    EXPECT_EQ(entries[0]["type"], "csv");
    EXPECT_EQ(entries[0]["ai_feed_enabled"], true);
    EXPECT_EQ(entries[0]["push_to_knowledge"], false);
    EXPECT_EQ(entries[0]["lastSyncAt"], "2026-01-01T00:00:00.000Z");
    // "success" is written once the last record is stored.
    EXPECT_EQ(entries[0]["lastSyncStatus"], "success");
    EXPECT_FALSE(entries[0].contains("lastSyncMessage"));
    // In the reversed log the smaller iterator is the later request, so the check below says that
    // the last settings write came after the last record.
    const auto lastWrite = std::find(log.rbegin(), log.rend(), "POST /api/settings");
    const auto lastRecord = std::find(log.rbegin(), log.rend(), "POST " + documentsPath("integration_data"));
    EXPECT_LT(lastWrite, lastRecord);

    const auto records = recordsOf(*record.integrationId);
    // For 301 rows the number of records happens to equal the number of rows, but it is made up of
    // 300 rows and one summary.
    ASSERT_EQ(records.size(), rows > 300 ? 301u : 300u);
    for (std::size_t row = 0; row < 300; ++row) {
      const auto raw = rawDataOf(records[row]);
      ASSERT_EQ(raw["_rowIndex"], row);
      // The label counts from 1 and _rowIndex from 0, so row 0 is labelled "sales - Row 1".
      EXPECT_EQ(records[row]["label"], "sales - Row " + std::to_string(row + 1));
    }
    const auto first = records[0];
    // Compared as text, so the order of the keys counts too: the file's columns come first, then
    // the two added keys. The cell value 1 stays the string "1".
    EXPECT_EQ(first["raw_data"],
              R"({"id":"1","name":"item 1","_rowIndex":0,"_totalRows":)" + std::to_string(rows) + "}");
    // The endpoint id keeps the extension that the entry name and data_type drop. The dataset
    // listing groups records by this id.
    EXPECT_EQ(first["endpoint_id"], "csv_sales.csv");
    EXPECT_EQ(first["source_type"], "csv");
    EXPECT_EQ(first["data_type"], "sales");
    EXPECT_EQ(first["organisation_id"], workspaceOf(*app).organisationId);
    // Made of the endpoint id, the row index and the time in milliseconds; 1767225600000 is the
    // same instant as synced_at below. Nothing sleeps during this import, so the clock has not
    // moved.
    EXPECT_EQ(first["record_key"], "csv_sales.csv_row_0_1767225600000");
    EXPECT_EQ(first["synced_at"], "2026-01-01T00:00:00.000Z");
    if (rows > 300) {
      const auto& summary = records[300];
      EXPECT_EQ(summary["label"], "sales - Summary (301 total rows)");
      EXPECT_EQ(summary["record_key"], "csv_sales.csv_summary_1767225600000");
      // storedRows leaves the summary itself out: 301 records exist, but the figure is 300.
      EXPECT_EQ(rawDataOf(summary), (json{{"headers", {"id", "name"}},
                                          {"totalRows", 301},
                                          {"storedRows", 300},
                                          {"truncated", true},
                                          {"note", "Truncated. Showing 300 of 301 rows."}}));
    }
  }
}

// A refused file throws its reason before anything is written, so it leaves no entry behind. An
// accepted one carries the type found from its name into the entry, into its records and into
// their endpoint id.
TEST_F(ImportTest, TheFileNameGivesTheTypeAndOnlyReadableSpreadsheetsAreImported) {
  struct Case {
    StagedFile file;
    std::string wantType;  // "" when refused
    std::string wantError;
  };
  auto noRows = csvFile("header.csv", 0);
  // Blank lines rather than zero bytes: they must not pass for a header row.
  const auto empty = stageFileReadNow("empty.csv", "text/csv", std::make_shared<const std::string>("\n \n"));
  for (const auto& [file, wantType, wantError] : std::initializer_list<Case>{
           {csvFile("Sales.CSV", 2), "csv", ""},
           {fixtureFile("workbook", "basic.xls"), "excel", ""},
           {pdfFile(), "", "Only CSV and Excel files can be imported as data sources."},
           {empty, "", "The file has no header row."},
           {noRows, "", "The file has no data rows."},
           {stageFileReadNow("broken.xlsx", "", std::make_shared<const std::string>("zip?")), "",
            "Could not read this file"},
       }) {
    SCOPED_TRACE(file.name);
    sandbox->reset();
    // An empty wantType marks a refusal. ADD_FAILURE records a failure without throwing, so the
    // catch below is there for the import's own exception.
    if (wantType.empty()) {
      try {
        runWaiting(importFileAsDataSource(services(*app), file, false));
        ADD_FAILURE() << "imported";
      } catch (const std::exception& e) {
        // One side is a std::string, so the contents are compared and not the pointers.
        EXPECT_EQ(e.what(), wantError);
      }
      EXPECT_EQ(requestsTo("POST", "/api/settings"), 0);
      continue;
    }
    // The last argument comes back below as the entry's push_to_knowledge.
    const auto imported = runWaiting(importFileAsDataSource(services(*app), file, false, true));
    const auto records = recordsOf(imported.integrationId);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0]["source_type"], wantType);
    // The file name goes in as it stands, so Sales.CSV gives "csv_Sales.CSV" although the type is
    // in lower case.
    EXPECT_EQ(records[0]["endpoint_id"], wantType + "_" + file.name);
    const auto entries = run(readIntegrationsConfig(app->api(), workspaceOf(*app)));
    EXPECT_EQ(entries[0]["type"], wantType);
    EXPECT_EQ(entries[0]["push_to_knowledge"], true);
  }

  // The same file twice: two entries and two sets of records.
  const auto once = runWaiting(importFileAsDataSource(services(*app), csvFile("twice.csv", 2), false));
  // The first import has finished, so identical bytes start a new import and not a continuation.
  // The newer entry goes to the front of the list.
  const auto again = runWaiting(importFileAsDataSource(services(*app), csvFile("twice.csv", 2), false));
  EXPECT_NE(once.integrationId, again.integrationId);
  EXPECT_EQ(recordsOf(once.integrationId).size(), 2u);
  EXPECT_EQ(recordsOf(again.integrationId).size(), 2u);
  const auto entries = run(readIntegrationsConfig(app->api(), workspaceOf(*app)));
  EXPECT_EQ(entries[0]["id"], again.integrationId);
  EXPECT_EQ(entries[1]["id"], once.integrationId);
}

// Both kinds of import are tried on an App without a session and on one with a session but no
// organisation. A missing session has a message for each kind of import; a missing workspace has
// the same message for both.
TEST_F(ImportTest, ImportsNeedASignedInMemberOfAWorkspace) {
  // Declared before the App that uses it, so that it is destroyed after it.
  MemoryCredentialStore otherStore;
  auto withoutWorkspace = newAccountApp(otherStore, false);
  MemoryCredentialStore guestStore;
  auto guest = makeApp(guestStore);
  struct Case {
    App* on;
    std::string dataError, knowledgeError;
  };
  for (const auto& [on, dataError, knowledgeError] : std::initializer_list<Case>{
           {guest.get(), "You need to be signed in to upload data.",
            "You need to be signed in to upload knowledge."},
           {withoutWorkspace.get(), "Your workspace is not ready yet. Finish onboarding first.",
            "Your workspace is not ready yet. Finish onboarding first."},
       }) {
    // Wrapping the calls in functions delays them until the try block below. The lambdas refer to
    // the current `on`, which holds because they run within the same turn of the outer loop.
    for (const auto& [task, want] : std::vector<std::pair<std::function<void()>, std::string>>{
             {[&] { runWaiting(importFileAsDataSource(services(*on), csvFile("a.csv", 1), false)); },
              dataError},
             {[&] { runWaiting(uploadFileToKnowledge(services(*on), pdfFile())); }, knowledgeError}}) {
      try {
        task();
        ADD_FAILURE() << "no failure";
      } catch (const std::exception& e) {
        EXPECT_EQ(e.what(), want);
      }
    }
  }
}

TEST_F(ImportTest, RateLimitedRowsWaitAMinuteAndTheCardShowsHowFarItGot) {
  // Rows 0 to 119 are stored, row 120 is refused once, and the rest pass. Sending row 120 a second
  // time makes 131 requests for 130 records.
  rateLimitRecords(120, 1);
  PageHarness view(*app, false);
  ImportChoiceCard card(view, [this] { ++cardChanges; });
  openCard(card, {csvFile("sales.csv", 130)});
  std::vector<std::int64_t> waits;
  // The callback runs while the import sleeps, when its progress stands still and can be compared
  // exactly.
  const auto result = runWaiting(card.runImport(), [&](std::int64_t wait) {
    waits.push_back(wait);
    const auto shown = card.viewState();
    EXPECT_EQ(shown["busy"], true);
    EXPECT_EQ(shown["importLabel"], "Importing...");
    EXPECT_EQ(shown["progress"], "120 of 130 rows");
    EXPECT_EQ(shown["importDisabled"], true);
    // For a wait of 65000 ms this moves 64999, and the loop then gets its chance to wake the task
    // too soon; one sleeper has to remain. waitThrough adds the whole wait once the callback
    // returns.
    clock.advance(std::chrono::milliseconds(wait - 1));  // not a millisecond early
    runReady(io);
    EXPECT_EQ(clock.sleepers(), 1u);
  });
  ASSERT_EQ(waits.size(), 1u);
  // The length is not a fixed number, so a range is checked: from 65 seconds to just under 70.
  EXPECT_GE(waits[0], 65000);
  EXPECT_LE(waits[0], 69999);
  ASSERT_TRUE(result);
  const auto records = recordsOf(*result->records[0].integrationId);
  ASSERT_EQ(records.size(), 130u);
  // The refused row has to appear once and in its place, so the index equals the position all the
  // way through.
  for (std::size_t row = 0; row < records.size(); ++row) EXPECT_EQ(rawDataOf(records[row])["_rowIndex"], row);
  EXPECT_EQ(requestsTo("POST", documentsPath("integration_data")), 131);
}

// Here the import outlives its card. The card is destroyed while the coroutine sleeps; the
// coroutine is then cancelled, has to unwind without its card, and still has to record how far it
// got.
TEST_F(ImportTest, ACardThatLeavesTheScreenMidImportStopsWithoutTouchingIt) {
  // Row 0 is stored and row 1 is refused, which puts the import to sleep.
  rateLimitRecords(1, 1);
  PageHarness view(*app, false);
  auto card = std::make_unique<ImportChoiceCard>(view, [this] { ++cardChanges; });
  openCard(*card, {csvFile("left.csv", 3)});
  // Has to outlive the coroutine, which is bound to its slot. That is one reason to run the loop
  // until `finished` before leaving the test.
  asio::cancellation_signal signal;
  std::exception_ptr failure;
  bool finished = false;
  // Started by hand, because runWaiting would move the clock past the wait and offers no way to
  // cancel.
  asio::co_spawn(
      io, card->runImport(),
      asio::bind_cancellation_slot(signal.slot(), [&](std::exception_ptr e, std::optional<ImportResult>) {
        failure = e;
        finished = true;
      }));
  ASSERT_TRUE(runUntil(io, [&] { return clock.sleepers() > 0; }));  // waiting for the rate limit
  // The card has to go first, so that the coroutine finds it gone when it resumes. In the other
  // order the cancellation could be handled while the card still existed.
  card.reset();
  signal.emit(asio::cancellation_type::terminal);
  // The clock is left alone, so it is the cancellation that ends the import and not the end of the
  // wait.
  ASSERT_TRUE(runUntil(io, [&] { return finished; }));
  ASSERT_TRUE(failure);
  try {
    std::rethrow_exception(failure);
  } catch (const boost::system::system_error& e) {
    EXPECT_EQ(e.code(), asio::error::operation_aborted);
  }
  EXPECT_EQ(requestsTo("POST", documentsPath("integration_data")), 2);  // stored, refused; no more
  // An import that went away unfinished is never taken for a complete one, and says how far it got.
  const auto entries = run(readIntegrationsConfig(app->api(), workspaceOf(*app)));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0]["name"], "left");
  EXPECT_EQ(entries[0]["lastSyncStatus"], "error");
  // The message holds the row count, so it was written after the import stopped, with the card
  // already gone.
  EXPECT_EQ(entries[0]["lastSyncMessage"], "Import stopped: 1 of 3 rows stored");
}

// Stops an import in three ways and expects the same aftermath: the card stays open with an error
// and no progress, and the entry remains with the rows that were stored before the stop.
TEST_F(ImportTest, AnImportThatStopsRecordsTheRowsItStored) {
  const auto rows = documentsPath("integration_data");
  struct Case {
    const char* name;
    std::function<void()> script;  // what the document service does
    bool cancel;                   // the user presses Cancel while a row waits
    std::size_t wantStored;
    std::string wantError;  // the card's
  };
  // In the first case rows 0 and 1 are stored and row 2 is refused six times, which uses up its
  // tries. In the second, row 2 is refused once and is cancelled during the wait. In the third,
  // row 0 is sent but gets no answer.
  for (const auto& [name, script, cancel, wantStored, wantError] : std::vector<Case>{
           {"a record that is refused", [] { rateLimitRecords(2, 6); }, false, 2,
            "stopped.csv: " + kRateLimitMessage + " Import stopped: 2 of 5 rows stored."},
           {"cancelled while a row waits for the rate limit", [] { rateLimitRecords(2, 1); }, true, 2,
            "Import stopped after 2 of 5 rows."},
           {"cancelled while a row write never answers",
            [&] {
              // The answer is held back for ten minutes, so the row is still unanswered when the
              // test cancels.
              sandbox->script(rows, "POST", json::array({{{"delayMs", 600000}}}));
            },
            true, 0, "Import stopped after 0 of 5 rows."},
       }) {
    SCOPED_TRACE(name);
    sandbox->reset();
    // Each case starts afresh: the previous case's unfinished import of this file would be taken up.
    std::vector<IntegrationEntry> none;
    run(writeIntegrationsConfig(app->api(), workspaceOf(*app), std::move(none)));
    script();
    PageHarness view(*app, false);
    ImportChoiceCard card(view, [this] { ++cardChanges; });
    openCard(card, {csvFile("stopped.csv", 5)});
    std::optional<ImportResult> result;
    bool finished = false;
    // A cancel from the card is an ordinary ending: no exception and an empty result. Cancelling
    // the coroutine from outside, as in the test before, ends in operation_aborted instead.
    asio::co_spawn(io, card.runImport(), [&](std::exception_ptr e, std::optional<ImportResult> r) {
      EXPECT_FALSE(e);
      result = std::move(r);
      finished = true;
    });
    if (cancel) {
      // Row `wantStored` is on its way: waiting out the rate limit, or sent and unanswered.
      ASSERT_TRUE(runUntil(io, [&] {
        return clock.sleepers() > 0 || requestsTo("POST", rows) > static_cast<int>(wantStored);
      }));
      // Progress counts the rows that are stored and leaves out the one in flight.
      EXPECT_EQ(card.progressText(), "Importing... " + std::to_string(wantStored) + " of 5 rows");
      card.cancel();
      ASSERT_TRUE(runUntil(io, [&] { return finished; }));
    } else {
      ASSERT_TRUE(runUntil(io, [&] {
        // 70000 ms is more than the longest wait of 69999, so one step gets past any of them.
        if (clock.sleepers() > 0) clock.advance(std::chrono::milliseconds(70000));
        return finished;
      }));
    }
    EXPECT_FALSE(result);
    EXPECT_TRUE(card.isOpen());
    EXPECT_EQ(card.viewState()["busy"], false);
    // A refusal names the file and its cause before the count; a cancel gives the count alone.
    EXPECT_EQ(card.viewState()["error"], wantError);
    EXPECT_EQ(card.progressText(), "");
    const auto entries = run(readIntegrationsConfig(app->api(), workspaceOf(*app)));
    ASSERT_FALSE(entries.empty());
    // Stopping does not undo anything: the rows stored before it are still there under the entry's
    // id.
    EXPECT_EQ(recordsOf(entries[0]["id"].get<std::string>()).size(), wantStored);
    EXPECT_EQ(entries[0]["name"], "stopped");
    EXPECT_EQ(entries[0]["lastSyncStatus"], "error");
    EXPECT_EQ(entries[0]["lastSyncMessage"],
              "Import stopped: " + std::to_string(wantStored) + " of 5 rows stored");
  }
}

// An unfinished import is continued when the same file comes again, whether from the same card or
// staged anew. A file with the same name but other contents gets an entry of its own.
TEST_F(ImportTest, TryingAStoppedImportAgainStoresEachRowOnce) {
  const auto rows = documentsPath("integration_data");
  struct Case {
    const char* name;
    bool newCard;          // the file is staged again rather than Import pressed again on the card
    std::size_t wantRows;  // of the file the second try imports: 5 is the same file
    bool takenUp;          // the second try goes on with the first one's entry
  };
  for (const auto& [name, newCard, wantRows, takenUp] : std::vector<Case>{
           {"Import pressed again on the card", false, 5, true},
           {"the same file staged again", true, 5, true},
           {"another file of that name", true, 6, false},
       }) {
    SCOPED_TRACE(name);
    sandbox->reset();
    std::vector<IntegrationEntry> none;
    run(writeIntegrationsConfig(app->api(), workspaceOf(*app), std::move(none)));
    // Two stored rows and six refusals make eight requests. The first try uses up all six
    // refusals, so the second one meets none.
    rateLimitRecords(2, 6);  // the third row is refused until the import gives up
    PageHarness view(*app, false);
    ImportChoiceCard card(view, [this] { ++cardChanges; });
    openCard(card, {csvFile("retried.csv", 5)});
    EXPECT_FALSE(runWaiting(card.runImport()));
    // The user is told how far it got, not only why it stopped.
    EXPECT_EQ(card.viewState()["error"],
              "retried.csv: " + kRateLimitMessage + " Import stopped: 2 of 5 rows stored.");
    const auto first = run(readIntegrationsConfig(app->api(), workspaceOf(*app)))[0]["id"].get<std::string>();

    // Built even when it is not used, so that the conditional expression below can choose between
    // two existing cards without copying either.
    ImportChoiceCard staged(view, [this] { ++cardChanges; });
    // Six rows under the same name have other bytes, which makes this a different file to the
    // importer.
    if (newCard) openCard(staged, {csvFile("retried.csv", wantRows)});
    // Keeps the first try's requests out of the count at the end: a continued import must send
    // rows 2, 3 and 4 only, a new one all six.
    const auto posted = requestsTo("POST", rows);
    const auto result = runWaiting((newCard ? staged : card).runImport());
    ASSERT_TRUE(result);
    // Counts the rows of both tries when the entry is taken up: 2 from before and 3 now give 5.
    EXPECT_EQ(result->records[0].storedRows, wantRows);
    EXPECT_EQ(result->messages[0].content, "Imported **retried** — " + std::to_string(wantRows) + " of " +
                                               std::to_string(wantRows) + " rows, 2 fields · Analytics." +
                                               kClickLine);

    const auto entries = run(readIntegrationsConfig(app->api(), workspaceOf(*app)));
    // Continuing reuses the entry, so there is still one. A different file puts its own entry in
    // front and leaves the stopped one, with its two rows, as it was.
    ASSERT_EQ(entries.size(), takenUp ? 1u : 2u);
    EXPECT_EQ(entries[0]["id"] == first, takenUp);
    EXPECT_EQ(entries[0]["lastSyncStatus"], "success");
    const auto records = recordsOf(entries[0]["id"].get<std::string>());
    ASSERT_EQ(records.size(), wantRows);
    for (std::size_t row = 0; row < records.size(); ++row)
      EXPECT_EQ(rawDataOf(records[row])["_rowIndex"], row);
    // A taken-up import goes on after the rows it stored.
    EXPECT_EQ(requestsTo("POST", rows) - posted, static_cast<int>(takenUp ? 3 : wantRows));
    if (!takenUp) {
      EXPECT_EQ(entries[1]["id"], first);
      EXPECT_EQ(entries[1]["lastSyncMessage"], "Import stopped: 2 of 5 rows stored");
      EXPECT_EQ(recordsOf(first).size(), 2u);
    }
  }
}

// Imitates a killed process by no longer running its loop: the suspended import gets no chance to
// write an outcome. A second App on the same credentials then has to work from what had been
// stored by that moment.
TEST_F(ImportTest, AnImportCutOffByTheProcessEndingIsTakenUpAfterARestart) {
  const auto file = csvFile("killed.csv", 5);
  // The single refusal falls on the first process, so the import after the restart meets none.
  rateLimitRecords(3, 1);  // the fourth row waits out the rate limit when the process ends
  // The first process: its own loop and clock, which nothing runs again after the cut.
  asio::io_context killedIo;
  ManualClock killedClock;
  auto killed = std::make_unique<App>(killedIo, sandboxConfig(), credentials, killedClock);
  auto killedView = std::make_unique<PageHarness>(*killed, false);
  auto killedCard = std::make_unique<ImportChoiceCard>(*killedView, [this] { ++cardChanges; });
  const auto before = cardChanges;
  // Opened by hand, because openCard runs the fixture's own loop and this card lives on killedIo.
  killedCard->open({file}, "");
  ASSERT_TRUE(runUntil(killedIo, [&] { return cardChanges > before; }));
  bool killedEnded = false;
  asio::co_spawn(killedIo, killedCard->runImport(),
                 [&](std::exception_ptr, std::optional<ImportResult>) { killedEnded = true; });
  ASSERT_TRUE(runUntil(killedIo, [&] { return killedClock.sleepers() > 0; }));

  // A new process on the same account and the same stored data.
  auto restarted = makeApp(credentials);
  PageHarness view(*restarted, false);
  // Checks that two readers tell the same story about the file: the data source listing, by count
  // and status, and the agent's answer, by the row count in its text. It runs once on the cut-off
  // import and once on the finished one.
  const auto agree = [&](std::size_t wantRows, const std::string& wantStatus) {
    std::vector<DataSourceEntry> files;
    for (auto& source : run(listDataSources(view.account(), view.api(), view.identity())))
      if (source.category == "file" && source.name == "killed") files.push_back(std::move(source));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].recordCount, wantRows);
    EXPECT_EQ(files[0].status, wantStatus);
    std::string said;
    // The answer arrives in pieces, which are gathered here. The callback refers to `said`, which
    // stays in scope until run has returned.
    StreamCallbacks callbacks{.onToken = [&](std::string_view text) { said += text; }};
    run(streamAgentMessage(restarted->api(), restarted->identity(),
                           AgentRequest{.message = "Give me an overview of killed"}, std::move(callbacks)));
    EXPECT_THAT(said, ::testing::HasSubstr("**killed** — " + std::to_string(wantRows) + " rows."));
  };
  agree(3, "error");  // cut off: "Import did not finish", with the rows it stored

  // Uses the restarted App's account with the fixture's clock and random source. It adds rows 3
  // and 4 and reports 5 stored rows, counting the three that the first process wrote.
  const auto imported = runWaiting(importFileAsDataSource(services(*restarted), file, false));
  EXPECT_EQ(imported.storedRows, 5u);
  agree(5, "ready");
  const auto records = recordsOf(imported.integrationId);
  // Exactly five, so the rows from before the cut were not written a second time.
  ASSERT_EQ(records.size(), 5u);
  for (std::size_t row = 0; row < records.size(); ++row) EXPECT_EQ(rawDataOf(records[row])["_rowIndex"], row);

  // The first process's last turns, so that it goes without leaving work behind.
  killedCard.reset();
  // killedClock is not moved, so it is the destroyed card that lets the sleeping import end. Its
  // handler sets killedEnded and has to run while that variable still exists.
  ASSERT_TRUE(runUntil(killedIo, [&] { return killedEnded; }));
  // Taken down in the reverse order of construction, since the card was built on the view and the
  // view on the App.
  killedView.reset();
  killed.reset();
  runReady(killedIo);
}

// Six tries have five waits between them, so both refusal cases wait five times and send six
// requests. They differ in the sixth answer: after five refusals it stores the row, after six the
// import gives up.
TEST_F(ImportTest, ARecordIsTriedSixTimesAtMostAndOtherErrorsAreNotRetried) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::size_t wantWaits;
    int wantPosts;
    std::string wantError;  // "" when the file is taken in
  };
  for (const auto& [name, arrange, wantWaits, wantPosts, wantError] : std::initializer_list<Case>{
           {"five refusals", [] { rateLimitRecords(0, 5); }, 5, 6, ""},
           {"six refusals", [] { rateLimitRecords(0, 6); }, 5, 6,
            "one.csv: " + kRateLimitMessage + " Import stopped: 0 of 1 rows stored."},
           {"server error",
            [] {
              // One answer is scripted, so a second try would reach the working service, store the
              // row and make the expected error disappear.
              sandbox->script(
                  documentsPath("integration_data"), "POST",
                  json::array(
                      {{{"status", 500},
                        {"body",
                         {{"message", "Server Error"}, {"code", 500}, {"type", "general_unknown"}}}}}));
            },
            0, 1, "one.csv: Server Error. Import stopped: 0 of 1 rows stored."},
       }) {
    SCOPED_TRACE(name);
    sandbox->reset();
    arrange();
    PageHarness view(*app, false);
    ImportChoiceCard card(view, [this] { ++cardChanges; });
    openCard(card, {csvFile("one.csv", 1)});
    std::size_t waits = 0;
    // Called once for each sleep, so `waits` is the number of pauses between tries; a server error
    // has to leave it at 0.
    const auto result = runWaiting(card.runImport(), [&](std::int64_t wait) {
      ++waits;
      EXPECT_GE(wait, 65000);
      EXPECT_LE(wait, 69999);
    });
    EXPECT_EQ(waits, wantWaits);
    EXPECT_EQ(requestsTo("POST", documentsPath("integration_data")), wantPosts);
    // An empty wantError stands for success, so there must be a result exactly when no error is
    // expected.
    EXPECT_EQ(result.has_value(), wantError.empty());
    if (!wantError.empty()) {
      // The card stays open with the failure; the entry written before stays (no rollback).
      EXPECT_EQ(card.viewState()["error"], wantError);
      EXPECT_EQ(card.viewState()["busy"], false);
      EXPECT_EQ(run(readIntegrationsConfig(app->api(), workspaceOf(*app)))[0]["name"], "one");
    }
  }
}

// Sends one record twice, as happens when a try is repeated after its answer was lost. The record
// carries its own document id, and that is what keeps a second copy from appearing.
TEST_F(ImportTest, ARecordWrittenOnceMoreIsStoredOnce) {
  // A try whose answer was lost, or that stopped after the service had stored the record.
  const auto file = csvFile("twice.csv", 1);
  const auto contents = tabular::readTabularFile(file.name, file.content);
  // A random integration id keeps the records of other imports out of recordsOf.
  ImportedFileRecords records{.integrationId = "file_" + std::to_string(random()),
                              .fileName = file.name,
                              .sourceType = "csv",
                              .sourceName = "twice",
                              .organisationId = workspaceOf(*app).organisationId};
  // The stem is worked out from the integration, the file name and the contents, so a repeated try
  // arrives at the same ids. It has to be set before the record is built: row 0 becomes the stem
  // followed by "_0".
  records.idStem = recordIdStem(records.integrationId, file.name, file.bytes());
  const auto record = rowRecord(records, contents, 0, clock.nowMs());
  // The second call finds the id already taken and still has to return normally, since an
  // exception would fail the test here.
  for (int write = 0; write < 2; ++write) run(createDataRecordWithRetry(services(*app), record));
  // Both writes were sent, so the single record comes from the shared id and not from a skipped
  // request.
  EXPECT_EQ(requestsTo("POST", documentsPath("integration_data")), 2);
  const auto stored = recordsOf(records.integrationId);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["$id"], records.idStem + "_0");
}

// Follows files into the knowledge dataset, alone or together with analytics, and checks three
// things for each: the announcement, whether an integration entry was written, and the document
// that the knowledge service lists.
TEST_F(ImportTest, FilesGoToAIKnowledgeAndAreAnnouncedByWhatTheyBecame) {
  // Needed below to list the documents of this dataset after the uploads.
  const auto datasetId = run(app->identity().loadKnowledgeBaseRecord()).value().datasetId.value_or("");
  ASSERT_FALSE(datasetId.empty()) << "the demo seed has a knowledge dataset";
  struct Case {
    const char* name;
    StagedFile file;
    ImportIntent intent;
    bool analytics;
    std::string wantMessage;
  };
  // The wording follows the destination. A spreadsheet that goes to knowledge alone is announced
  // with "3 rows", and with analytics as "3 of 3 rows", because rows are stored as records only
  // there.
  for (const auto& [name, file, intent, analytics, wantMessage] : std::initializer_list<Case>{
           {"document", pdfFile("Returns guide.pdf"), ImportIntent::Knowledge, false,
            "Added **Returns guide** to AI Knowledge."},
           {"spreadsheet to knowledge", csvFile("sales.csv", 3), ImportIntent::Knowledge, false,
            "Imported **sales** — 3 rows, 2 fields · AI Knowledge." + kClickLine},
           {"spreadsheet to both", csvFile("both.csv", 3), ImportIntent::Knowledge, true,
            "Imported **both** — 3 of 3 rows, 2 fields · Analytics + AI Knowledge." + kClickLine},
       }) {
    SCOPED_TRACE(name);
    sandbox->reset();
    PageHarness view(*app, false);
    ImportChoiceCard card(view, [this] { ++cardChanges; });
    openCard(card, {file}, intent);
    // The Knowledge intent preselects knowledge and leaves analytics off.
    EXPECT_EQ(card.viewState()["knowledge"], true);
    EXPECT_EQ(card.viewState()["analytics"], false);
    // toggle sets the given value and does not flip it, so analytics stays off in the two cases
    // that pass false.
    card.toggle("analytics", analytics);
    const auto result = runWaiting(card.runImport());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->messages.size(), 1u);
    EXPECT_EQ(result->messages[0].content, wantMessage);
    const auto& record = result->records[0];
    EXPECT_TRUE(record.knowledge);
    EXPECT_FALSE(record.knowledgeError);
    EXPECT_EQ(record.integrationId.has_value(), analytics);
    // The PDF has no fields in its profile, while a spreadsheet has them even when it goes to
    // knowledge alone.
    EXPECT_EQ(record.profile.fields.empty(), file.name.ends_with(".pdf"));
    EXPECT_EQ(requestsTo("POST", "/api/settings"), analytics ? 2 : 0);  // the entry, then its outcome

    json listing{{"action", "listDocuments"}, {"datasetId", datasetId}};
    const auto documents = run(app->api().apiPost("/agent/knowledge", std::move(listing)))["data"];
    ASSERT_FALSE(documents.empty());
    // The upload of this round has to be first in the list, ahead of the documents from earlier
    // rounds.
    EXPECT_EQ(documents[0]["name"], file.name);
    EXPECT_EQ(documents[0]["size"], file.size());
    EXPECT_EQ(documents[0]["mime_type"], file.mimeType);
  }
}

// A failed upload does not fail the import: the card closes, and the reason is kept on the record
// and told in the message. A failed data import is treated differently, as the next test shows.
TEST_F(ImportTest, AFailedKnowledgeUploadIsToldOnTheRecord) {
  MemoryCredentialStore otherStore;
  // This account has a workspace, so the import gets past the membership check and fails on the
  // missing dataset.
  auto withoutDataset = newAccountApp(otherStore, true);
  const std::string noDataset =
      "No knowledge dataset is configured for this account. Set one up in the portal AI settings first.";
  struct Case {
    const char* name;
    App* on;
    std::function<void()> arrange;
    std::string wantError;
  };
  // The cases fail at successive points: there is no dataset, the dataset cannot be looked up, the
  // upload is refused, and the upload is accepted without a document id.
  for (const auto& [name, on, arrange, wantError] : std::initializer_list<Case>{
           {"no dataset", withoutDataset.get(), [] {}, noDataset},
           {"dataset lookup fails", app.get(),
            [] {
              sandbox->script(documentsPath("llm_user_settings"), "GET",
                              json::array({{{"status", 503}, {"bodyText", "down"}}}));
            },
            "The account service answered with an error page (503)"},  // a failed lookup says nothing about
                                                                       // the dataset
           {"upload refused", app.get(),
            [] {
              sandbox->script(
                  "/api/agent/knowledge", "POST",
                  json::array({{{"status", 502}, {"body", {{"error", "Knowledge service unavailable"}}}}}));
            },
            "Knowledge service unavailable"},
           {"no document id", app.get(),
            [] {
              // The status is 200, but the answer has no id for the document, and that alone makes
              // the upload count as failed.
              sandbox->script(
                  "/api/agent/knowledge", "POST",
                  json::array({{{"status", 200}, {"body", {{"document", {{"name", "guide.pdf"}}}}}}}));
            },
            "Dify accepted the upload but returned no document id."},
       }) {
    SCOPED_TRACE(name);
    sandbox->reset();
    arrange();
    PageHarness view(*on, false);
    ImportChoiceCard card(view, [this] { ++cardChanges; });
    // Opened with the default Data intent and without a toggle; a document goes to knowledge all
    // the same.
    openCard(card, {pdfFile()});
    const auto result = runWaiting(card.runImport());
    ASSERT_TRUE(result) << "a document whose upload failed is still announced";
    EXPECT_FALSE(card.isOpen());
    // The record keeps the error as plain text, while the message below has it escaped for
    // Markdown.
    EXPECT_EQ(result->records[0].knowledgeError, wantError);
    ASSERT_EQ(result->messages.size(), 1u);
    EXPECT_EQ(result->messages[0].content,
              "Could not add **guide** to AI Knowledge.\n\nAI Knowledge: " + escapeMarkdownText(wantError));
  }
}

// When a file is bound for both places, a failed data import also stops its upload. The other file
// of the batch goes on unaffected.
TEST_F(ImportTest, AFileWhoseDataImportFailsIsNotSentToKnowledge) {
  PageHarness view(*app, false);
  ImportChoiceCard card(view, [this] { ++cardChanges; });
  openCard(card, {csvFile("header.csv", 0), pdfFile()});
  // Without this the CSV would not be bound for knowledge at all, and its missing upload would
  // prove nothing.
  card.toggle("knowledge", true);
  const auto result = runWaiting(card.runImport());
  ASSERT_TRUE(result);
  EXPECT_EQ(requestsTo("POST", "/api/agent/knowledge"), 1);  // the PDF's only
  // The failed file gets no record. It is named in the closing error message instead, after the
  // message about the file that succeeded.
  ASSERT_EQ(result->records.size(), 1u);
  ASSERT_EQ(result->messages.size(), 2u);
  EXPECT_EQ(result->messages[0].content, "Added **guide** to AI Knowledge.");
  EXPECT_TRUE(result->messages[1].error);
  EXPECT_EQ(result->messages[1].content,
            "Some files could not be imported:\nheader.csv: The file has no data rows.");

  // When every file fails, the card stays open with the failures.
  sandbox->reset();
  // The same card is opened again after its first import. The reset above starts the request log
  // anew, so the final count of 0 uploads covers this round alone.
  openCard(card, {csvFile("header.csv", 0), csvFile("again.csv", 0)});
  card.toggle("knowledge", true);
  // With nothing to announce there is no result, and the card joins the failures in the order of
  // the files.
  EXPECT_FALSE(runWaiting(card.runImport()));
  EXPECT_EQ(card.viewState()["error"],
            "header.csv: The file has no data rows. again.csv: The file has no data rows.");
  EXPECT_EQ(card.viewState()["busy"], false);
  EXPECT_EQ(requestsTo("POST", "/api/agent/knowledge"), 0);
}

// An import writes the whole list of entries back with its own added. If it cannot read the stored
// list, it has to stop before that write, or the entries in it would be lost.
TEST_F(ImportTest, AStoredConfigurationThatCannotBeReadIsNeverReplaced) {
  const auto workspace = workspaceOf(*app);
  // Reads the raw setting, because readIntegrationsConfig answers an unreadable value with an
  // empty list and would hide a change.
  const auto stored = [&] {
    SettingsFilter filter{.userId = workspace.userId,
                          .organisationId = workspace.organisationId,
                          .settingKey = "integrations_config"};
    return run(settingsList(app->api(), std::move(filter), true))[0]["setting_value"];
  };
  // An object where a list of entries is expected; it stays stored through all the cases.
  json notAList{{"broken", true}};
  run(setSetting(app->api(), "integrations_config", notAList,
                 SettingScope{workspace.userId, workspace.organisationId}));
  const auto before = stored();
  // The text breaks off inside its first entry, so it cannot be parsed as JSON.
  const json unreadableDocument{{"setting_value", "[{\"id\": "}};
  const json unreadableList{{"documents", json::array({unreadableDocument})}};
  const auto unreadable = json::array({json{{"status", 200}, {"body", unreadableList}}});
  const auto failing = json::array({{{"status", 500}, {"body", {{"error", "Settings are down"}}}}});
  struct Case {
    const char* name;
    json settingsAnswer;  // scripted for the next read of the settings, or null for the stored value
    std::string wantError;
  };
  // The first two cases give the same error, since neither value can be used as a list. A failed
  // lookup keeps the service's own message.
  for (const auto& [name, settingsAnswer, wantError] : std::initializer_list<Case>{
           {"not a list", nullptr, IntegrationsConfigUnreadable().what()},
           {"unreadable text", unreadable, IntegrationsConfigUnreadable().what()},
           {"lookup fails", failing, "Settings are down"},
       }) {
    SCOPED_TRACE(name);
    sandbox->reset();
    // A null scripts nothing, so the import reads the object stored above.
    if (!settingsAnswer.is_null()) sandbox->script("/api/settings", "GET", settingsAnswer);
    try {
      runWaiting(importFileAsDataSource(services(*app), csvFile("kept.csv", 2), false));
      ADD_FAILURE() << "imported";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), wantError);
    }
    EXPECT_EQ(requestsTo("POST", "/api/settings"), 0);
    EXPECT_EQ(requestsTo("POST", documentsPath("integration_data")), 0);
    // The import has used up the scripted answer by now, so this read reaches the stored value.
    EXPECT_EQ(stored(), before);
    // Readers take it as no integrations.
    if (!settingsAnswer.is_null()) sandbox->script("/api/settings", "GET", settingsAnswer);
    // This empty list is why an import needs a stricter read: adding an entry to it and writing it
    // back would drop what is stored.
    EXPECT_TRUE(run(readIntegrationsConfig(app->api(), workspace)).empty());
  }
}

// Builds one configuration with several kinds of entry and compares the listings with it:
// integrations first, then datasets grouped from the stored records. Accounts without an
// organisation and without a session follow at the end.
TEST_F(ImportTest, TheListingsShowIntegrationsTheirRecordsAndKnowledgeDatasets) {
  MemoryCredentialStore memberStore;
  // A new account, so that the demo account's records and datasets do not enter the counts.
  auto member = newAccountApp(memberStore, true);
  const auto workspace = workspaceOf(*member);
  const auto imported =
      runWaiting(importFileAsDataSource(services(*member), csvFile("Orders 2024.csv", 3), false));
  auto entries = run(readIntegrationsConfig(member->api(), workspace));
  // An entry with endpoints is listed once for each endpoint and not for itself. The three differ
  // in what they leave out, to show where name, format and status come from.
  entries.push_back(IntegrationEntry{
      {"id", "crm1"},
      {"name", "CRM"},
      {"type", "custom"},
      {"enabled", false},
      {"endpoints",
       {{{"id", "e1"}, {"label", "Deals"}, {"dataType", "deals"}, {"lastSyncAt", "2026-01-01T00:00:00.000Z"}},
        {{"id", "e2"}, {"label", ""}},
        {{"id", "e3"}, {"label", "Broken"}, {"lastSyncStatus", "error"}}}}});
  // Without endpoints the entry itself is listed, and here its own enabled flag decides the
  // status. The empty name has to be replaced.
  entries.push_back(IntegrationEntry{
      {"id", "off1"}, {"name", ""}, {"type", "sage"}, {"enabled", false}, {"ai_feed_enabled", false}});
  // Not an object, so the listing has to pass over it without failing.
  entries.push_back(IntegrationEntry("not an entry"));
  run(writeIntegrationsConfig(member->api(), workspace, entries));
  // Records of an integration the configuration no longer has.
  json gone{{"integration_id", "gone1"},
            {"endpoint_id", "csv_old.csv"},
            {"organisation_id", workspace.organisationId},
            {"synced_at", "2025-12-31T00:00:00.000Z"}};
  run(member->account().createDocument("integration_data", "unique()", gone));

  PageHarness view(*member, false);
  std::map<std::string, json> listed;
  std::vector<std::string> order;
  // Kept in two forms: the ids in sequence to check the order, and a map to look up single
  // sources.
  for (const auto& source : run(listDataSources(view.account(), view.api(), view.identity()))) {
    order.push_back(source.id);
    listed[source.id] = source;
  }
  // An integration source is known by its integration id, with the endpoint id added where there
  // is one. A dataset joins the integration id and its records' endpoint id with "::".
  const auto fileId = "src:integration:" + imported.integrationId;
  const auto fileDataset = "src:dataset:" + imported.integrationId + "::csv_Orders 2024.csv";
  const std::vector<std::string> integrations{fileId, "src:integration:crm1:e1", "src:integration:crm1:e2",
                                              "src:integration:crm1:e3", "src:integration:off1"};
  // One file, three endpoints and one disabled entry make five integrations, and the records form
  // two datasets.
  ASSERT_EQ(order.size(), 7u);
  // The order is checked for the integrations alone; the two datasets may follow in either order.
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 5), integrations);
  // The whole object is compared, so an extra key such as endpointId would fail here too.
  EXPECT_EQ(listed[fileId], (json{{"id", fileId},
                                  {"name", "Orders 2024"},
                                  {"category", "file"},
                                  {"format", "CSV"},
                                  {"structured", true},
                                  {"status", "ready"},
                                  {"recordCount", 3},
                                  {"aiFeedEnabled", false},
                                  {"aiKnowledge", false},
                                  {"integrationId", imported.integrationId},
                                  {"lastSyncedAt", "2026-01-01T00:00:00.000Z"}}));
  const auto& deals = listed["src:integration:crm1:e1"];
  EXPECT_EQ(deals["name"], "Deals");
  EXPECT_EQ(deals["category"], "connected");
  EXPECT_EQ(deals["format"], "DEALS");
  EXPECT_EQ(deals["status"], "ready");  // the entry's enabled flag plays no part for endpoints
  EXPECT_EQ(deals["endpointId"], "e1");
  // An empty label falls back to the entry's name, and a missing dataType to the entry's type.
  // With neither a sync time nor a sync status the endpoint is pending.
  EXPECT_EQ(listed["src:integration:crm1:e2"]["name"], "CRM");
  EXPECT_EQ(listed["src:integration:crm1:e2"]["format"], "CUSTOM");
  EXPECT_EQ(listed["src:integration:crm1:e2"]["status"], "pending");
  EXPECT_EQ(listed["src:integration:crm1:e3"]["status"], "error");
  // This source has not been synced, so it has no lastSyncedAt key at all.
  EXPECT_EQ(listed["src:integration:off1"], (json{{"id", "src:integration:off1"},
                                                  {"name", "Untitled source"},
                                                  {"category", "connected"},
                                                  {"format", "SAGE"},
                                                  {"structured", true},
                                                  {"status", "disabled"},
                                                  {"recordCount", 0},
                                                  {"aiFeedEnabled", false},
                                                  {"aiKnowledge", false},
                                                  {"integrationId", "off1"}}));
  // Every imported file is also a dataset named after its records' endpoint id; records whose
  // integration is gone are still listed.
  EXPECT_EQ(listed[fileDataset]["name"], "csv_Orders 2024.csv");
  EXPECT_EQ(listed[fileDataset]["format"], "DATASET");
  EXPECT_EQ(listed[fileDataset]["recordCount"], 3);
  const auto& goneDataset = listed["src:dataset:gone1::csv_old.csv"];
  EXPECT_EQ(goneDataset["name"], "csv_old.csv");
  EXPECT_EQ(goneDataset["integrationId"], "gone1");
  EXPECT_EQ(goneDataset["lastSyncedAt"], "2025-12-31T00:00:00.000Z");

  // One count for each pair of integration and endpoint: three records for the imported file and
  // one for the integration that is gone.
  const auto counts = run(countDataRecords(member->account(), workspace));
  ASSERT_EQ(counts.size(), 2u);
  // A map makes the comparison independent of the order. The size was checked first because equal
  // keys would merge here unnoticed.
  std::map<std::string, std::size_t> byKey;
  for (const auto& count : counts) byKey[count.key] = count.count;
  EXPECT_EQ(byKey, (std::map<std::string, std::size_t>{
                       {"gone1::csv_old.csv", 1}, {imported.integrationId + "::csv_Orders 2024.csv", 3}}));
  EXPECT_TRUE(
      run(listKnowledgeDatasets(view.account(), view.identity())).empty());  // the new account has none

  // The demo account is the counterpart to the empty result above: it has one knowledge dataset.
  PageHarness demoView(*app, false);
  const auto datasets = run(listKnowledgeDatasets(demoView.account(), demoView.identity()));
  ASSERT_EQ(datasets.size(), 1u);
  EXPECT_EQ(datasets[0].name, "Demo knowledge base");
  EXPECT_TRUE(datasets[0].datasetId.starts_with("kb-"));

  // Without an organisation: the integrations, but no counts; without a session: nothing.
  MemoryCredentialStore otherStore;
  auto withoutWorkspace = newAccountApp(otherStore, false);
  PageHarness otherView(*withoutWorkspace, false);
  const auto own = workspaceOf(*withoutWorkspace);
  // Written by hand, because an import is refused for an account without a workspace.
  std::vector<IntegrationEntry> theirs{fileIntegrationEntry("file_x", "mine", "csv", true, false, "")};
  run(writeIntegrationsConfig(withoutWorkspace->api(), own, theirs));
  const auto theirSources = run(listDataSources(otherView.account(), otherView.api(), otherView.identity()));
  ASSERT_EQ(theirSources.size(), 1u);
  EXPECT_EQ(theirSources[0].name, "mine");
  // The source is still listed; without an organisation there are no records to count, so the
  // figure is 0.
  EXPECT_EQ(theirSources[0].recordCount, 0u);
  EXPECT_TRUE(run(countDataRecords(withoutWorkspace->account(), own)).empty());

  MemoryCredentialStore guestStore;
  auto guest = makeApp(guestStore);
  PageHarness guestView(*guest, false);
  // Without a session the listings come back empty and do not throw, whereas an import in the same
  // position fails with a message.
  EXPECT_TRUE(run(listDataSources(guestView.account(), guestView.api(), guestView.identity())).empty());
  EXPECT_TRUE(run(listKnowledgeDatasets(guestView.account(), guestView.identity())).empty());
}

}  // namespace
}  // namespace tavrel::test
