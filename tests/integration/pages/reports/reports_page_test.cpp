/*
 * Runs a ReportsPage against the sandbox server and checks the JSON it publishes in the
 * page.reports slice. A test seeds two sources, the server's reports and the older agent_reports
 * setting, then opens the page, sends it intents and reads back the slice, the requests made to
 * the harness or the stored setting. Seeding comes before open(), because building the page starts
 * its load. open() and intent() both end in settle(), which runs the loop until nothing is loading
 * or busy; tests that look at a state in between call onIntent directly.
 */
#include "core/pages/reports/reports_page.hpp"

#include <gtest/gtest.h>

#include "core/services/setting_documents.hpp"
#include "tests/integration/core_fixture.hpp"
#include "tests/integration/page_harness.hpp"
#include "tests/support/held_workers.hpp"

namespace tavrel::test {
namespace {

class ReportsPageTest : public CoreFixture {
 protected:
  void SetUp() override {
    CoreFixture::SetUp();
    signIn(*app);
    const auto identity = run(app->identity().currentIdentity());
    // storeOlder() and storedOlder() share this scope, so a test reads back the same record that
    // it seeded and the page rewrote.
    scope = SettingScope{identity.userId, identity.organisationId};
    harness = std::make_unique<PageHarness>(*app, false);
    // Deletes go through by default; a test that wants a refusal sets this answer to false first.
    harness->answers["confirm"] = true;
  }

  // The demo account's server reports become these; returns their ids.
  json seedReports(json reports) {
    const auto reply =
        sandbox->fetch({.method = "POST",
                        .path = "/__sandbox/reports",
                        .body = json{{"email", sandbox->demoEmail()}, {"reports", reports}}.dump()});
    // An EXPECT, because gtest's fatal ASSERT macros only work in functions that return void. The
    // reply body is printed to show why seeding failed.
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json()["ids"];
  }
  void storeOlder(json list) { run(setSetting(app->api(), "agent_reports", std::move(list), scope)); }
  json storedOlder() { return run(getSetting(app->api(), "agent_reports", scope, json())); }

  void open() {
    page = std::make_unique<ReportsPage>(*harness);
    settle();
  }
  void settle() {
    // Gives work that was just started a chance to set its loading or busy mark, so the wait below
    // does not end on the old idle state.
    runReady(io);
    // A timeout here ends settle() alone; the test body goes on with its own checks.
    ASSERT_TRUE(runUntil(io, [&] {
      const auto& state = view();
      // The object check has to come first: indexing a const null value by key is an error in the
      // JSON library, and the slice may still be empty.
      if (!state.is_object() || state["loading"] == true) return false;
      for (const auto& card : state["cards"])
        if (card["busy"] == true) return false;
      return true;
    }));
    // Runs what became ready together with the last change, so checks see the final slice.
    runReady(io);
  }
  void intent(std::string_view name, json args = json::object()) {
    page->onIntent(name, args);
    settle();
  }
  const json& view() const { return harness->slice("page.reports"); }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& card : view()["cards"]) out.push_back(card["title"]);
    return out;
  }

  SettingScope scope;
  std::unique_ptr<PageHarness> harness;
  // Declared after harness because it is built on it: members are destroyed in reverse order, so
  // the page goes first.
  std::unique_ptr<ReportsPage> page;
};

// The dates fix the expected order: the untitled server report (5 October), Older (4 October),
// Plain (3 October), then the entry whose date cannot be read. An untitled server report is shown
// as "Tavrel report", while an older entry without a title keeps an empty one.
TEST_F(ReportsPageTest, MergesServerReportsWithOlderEntriesNewestFirst) {
  const auto ids = seedReports(json::array({
      {{"title", "Plain"}, {"report_json", "Just a sentence."}, {"created_at", "2026-10-03T10:00:00.000Z"}},
      {{"title", ""}, {"report_json", "null"}, {"created_at", "2026-10-05T10:00:00.000Z"}},
  }));
  // The first entry repeats the id of Plain with a December date. If it won over the server's
  // report, "Shadowed" would lead the list; instead it is dropped.
  storeOlder(json::array({{{"id", ids[0]}, {"title", "Shadowed"}, {"createdAt", "2026-12-01T00:00:00.000Z"}},
                          {{"id", "old-1"},
                           {"title", "Older"},
                           {"content", "# Older\n\nText"},
                           {"createdAt", "2026-10-04T10:00:00.000Z"}},
                          {{"id", 42}, {"createdAt", "whenever"}}}));
  open();
  EXPECT_EQ(titles(), (std::vector<std::string>{"Tavrel report", "Older", "Plain", ""}));
  // The stored text "null" holds no content, so the card shows the placeholder.
  EXPECT_EQ(view()["cards"][0]["preview"], "No report content was saved.");
  // Text that is not JSON counts as the report's content itself.
  EXPECT_EQ(view()["cards"][2]["preview"], "Just a sentence.");
  // A date that cannot be parsed is shown as it was stored.
  EXPECT_EQ(view()["cards"][3]["subtitle"], "whenever");
  EXPECT_TRUE(view()["error"].is_null());

  // The export: the content under the file name, as Markdown.
  intent("download", {{"id", ids[0]}});
  // Fatal, since back() on an empty container is undefined.
  ASSERT_FALSE(harness->requests.empty());
  EXPECT_EQ(harness->requests.back().first, "saveFile");
  EXPECT_EQ(harness->requests.back().second, (json{{"fileName", "plain.md"},
                                                   {"text", "Just a sentence."},
                                                   {"mimeType", "text/markdown;charset=utf-8"}}));
  intent("download", {{"id", ids[1]}});
  // The file name comes from the shown title, not the empty stored one: "Tavrel report" is put in
  // lower case with a hyphen for the space.
  EXPECT_EQ(harness->requests.back().second["fileName"], "tavrel-report.md");
  // The entry was stored with the number 42 but is addressed by the string "42", so ids are
  // compared as text. Its empty title gives the plain name report.md.
  intent("download", {{"id", "42"}});
  EXPECT_EQ(harness->requests.back().second["fileName"], "report.md");
}

// Here report_json is a serialised object, so the html has to be built from its summary and
// components. The summary carries a script tag, a javascript link and an image with a handler,
// none of which may come out as markup.
TEST_F(ReportsPageTest, TheViewerShowsTheRenderedReport) {
  const auto ids = seedReports(json::array(
      {{{"title", "Q3 Sales Report"},
        {"period", "Q3"},
        {"report_json",
         json{{"summary",
               "<script>alert(1)</script> [x](javascript:alert%281%29) <img src=x onerror=alert(1)>"},
              {"components", json::array({{{"type", "metric"}, {"title", "Revenue"}, {"value", 12}}})}}
             .dump()}}}));
  storeOlder(json::array());
  open();
  // No created_at is seeded, so the date part is not known here and only the period after it is
  // compared.
  EXPECT_EQ(view()["cards"][0]["subtitle"].get<std::string>().find(" · Q3") != std::string::npos, true);
  intent("view", {{"id", ids[0]}});
  // A copy, so it keeps the open viewer's values after the slice changes.
  const auto viewer = view()["viewer"];
  EXPECT_EQ(viewer["title"], "Q3 Sales Report");
  const auto html = viewer["html"].get<std::string>();
  EXPECT_NE(html.find("<h1>Q3 Sales Report</h1>"), std::string::npos) << html;
  EXPECT_NE(html.find("<strong>12</strong>"), std::string::npos) << html;
  // These searches look for an opening tag or a link target, not for the bare words, so the same
  // text may still stand in the html in escaped form.
  EXPECT_EQ(html.find("<script"), std::string::npos) << html;
  EXPECT_EQ(html.find("href=\"javascript"), std::string::npos) << html;
  EXPECT_EQ(html.find("<img"), std::string::npos) << html;
  intent("closeViewer");
  EXPECT_TRUE(view()["viewer"].is_null());
}

// Checks that a report of at least 200 KB is shown in two steps: a first part at once, then the
// whole in the same viewer.
TEST_F(ReportsPageTest, ALongReportOpensWithItsFirstParagraphsThenWhole) {
  std::string content = "# Long\n\n";
  int paragraphs = 0;
  while (content.size() < 200 * 1024)
    content += "Paragraph " + std::to_string(paragraphs++) + " of the report.\n\n";
  // The counter is raised after each append, so the last paragraph's number is one less than its
  // final value.
  const auto last = "Paragraph " + std::to_string(paragraphs - 1) + " of";
  const auto ids = seedReports(json::array({{{"title", "Long"}, {"report_json", content}}}));
  storeOlder(json::array());
  open();
  // Sent without intent(), because settle() would run the loop and the whole could replace the
  // opening before it is read. The viewer must therefore be published before onIntent returns.
  page->onIntent("view", {{"id", ids[0]}});
  const auto opening = view()["viewer"]["html"].get<std::string>();
  EXPECT_NE(opening.find("<h1>Long</h1>"), std::string::npos);
  // Without this check a page that rendered everything at once would pass too.
  EXPECT_EQ(opening.find(last), std::string::npos);
  ASSERT_TRUE(runUntil(
      io, [&] { return view()["viewer"]["html"].get<std::string>().find(last) != std::string::npos; }));
  intent("closeViewer");
}

// The whole report is rendered on a worker: until it ends the core thread is free, the opening
// stays shown, and a whole that ends after its viewer closed is dropped.
TEST_F(ReportsPageTest, ALongReportIsRenderedWholeOffTheCoreThread) {
  std::string content = "# Long\n\n";
  while (content.size() < 100 * 1024) content += "A paragraph of the report.\n\n";
  // Occurs once and at the very end, so finding it in the html shows that the whole was rendered.
  content += "The last paragraph.";
  const auto ids = seedReports(json::array({{{"title", "Long"}, {"report_json", content}}}));
  storeOlder(json::array());
  HeldWorkers workers;
  // Set before the page is opened, so the render job lands with workers that hold it until
  // release().
  harness->heldWorkers = &workers;
  open();
  const auto whole = [&] {
    // A closed viewer is null, so its html may only be read after the object check.
    return view()["viewer"].is_object() &&
           view()["viewer"]["html"].get<std::string>().find("The last paragraph.") != std::string::npos;
  };

  page->onIntent("view", {{"id", ids[0]}});
  runReady(io);
  // One job has been handed over but not yet run, which leaves the opening on show.
  EXPECT_EQ(workers.given(), 1u);
  EXPECT_NE(view()["viewer"]["html"].get<std::string>().find("<h1>Long</h1>"), std::string::npos);
  EXPECT_FALSE(whole());
  workers.release();
  workers.join();
  // Joining the worker is not enough: its result still has to reach the page through the loop.
  ASSERT_TRUE(runUntil(io, whole));

  // Second round: the viewer is opened and closed while the job is held, then the job is let go.
  // Its late result must not bring the viewer back.
  intent("closeViewer");
  page->onIntent("view", {{"id", ids[0]}});
  runReady(io);
  intent("closeViewer");
  workers.release();
  workers.join();
  runReady(io);
  EXPECT_TRUE(view()["viewer"].is_null());
  // The second view handed out a job of its own, so there really was a late result to drop.
  EXPECT_EQ(workers.given(), 2u);
}

TEST_F(ReportsPageTest, DeletingAnOlderEntryRewritesOnlyItsList) {
  seedReports(json::array());
  // "extra" is a member the page does not show. The rewritten list has to carry it along, which
  // the exact comparison with older[0] checks.
  const json older = json::array({{{"id", "keep-1"}, {"title", "Keep"}, {"extra", {{"x", 1}}}},
                                  {{"id", "gone"}, {"title", "Gone"}},
                                  {{"id", "keep-2"}, {"title", "Keep too"}}});
  storeOlder(older);
  open();
  // Opened first, so the last check can show that deleting a report also closes its viewer.
  intent("view", {{"id", "gone"}});
  // The refused round must ask the question with the card's title and leave the stored list
  // untouched.
  harness->answers["confirm"] = false;
  intent("delete", {{"id", "gone"}});
  EXPECT_EQ(harness->requests.back().second["message"], "Delete “Gone”? This cannot be undone.");
  EXPECT_EQ(storedOlder(), older);
  harness->answers["confirm"] = true;
  intent("delete", {{"id", "gone"}});
  EXPECT_EQ(storedOlder(), json::array({older[0], older[2]}));
  EXPECT_EQ(titles(), (std::vector<std::string>{"Keep", "Keep too"}));
  EXPECT_TRUE(view()["viewer"].is_null());
}

TEST_F(ReportsPageTest, DeletingAServerReportAndItsFailures) {
  // Neither report has content; a title is enough for a card that can be deleted.
  const auto ids = seedReports(json::array({{{"title", "One"}}, {{"title", "Two"}}}));
  storeOlder(json::array());
  open();
  intent("delete", {{"id", ids[0]}});
  EXPECT_EQ(titles(), (std::vector<std::string>{"Two"}));
  // Another load confirms it is gone on the server.
  intent("refresh");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Two"}));

  // The failure is scripted for the second report's own path and for DELETE alone, so listing
  // still works.
  sandbox->script("/api/reports/" + ids[1].get<std::string>(), "DELETE",
                  json::array({{{"status", 500}, {"body", {{"error", "Reports store offline"}}}}}));
  intent("delete", {{"id", ids[1]}});
  EXPECT_EQ(view()["error"], "Reports store offline");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Two"}));  // a failed delete keeps it
}

// The two reads fail differently: a failed settings read is passed over without an error, while a
// failed listing shows the server's text. The second part needs the good load before it, or there
// would be no cards to keep.
TEST_F(ReportsPageTest, LoadFailures) {
  seedReports(json::array({{{"title", "One"}}}));
  // The older list is read leniently: the server reports alone.
  sandbox->script("/api/settings", "GET", json::array({{{"status", 500}, {"body", json::object()}}}));
  open();
  EXPECT_EQ(titles(), (std::vector<std::string>{"One"}));
  EXPECT_TRUE(view()["error"].is_null());
  // A failed listing keeps what is shown.
  sandbox->script("/api/reports", "GET",
                  json::array({{{"status", 503}, {"body", {{"error", "Try later"}}}}}));
  intent("refresh");
  EXPECT_EQ(view()["error"], "Try later");
  EXPECT_EQ(titles(), (std::vector<std::string>{"One"}));
}

TEST_F(ReportsPageTest, EmptyListAndCreateWithTavrel) {
  seedReports(json::array());
  storeOlder(json::array());
  open();
  EXPECT_EQ(view()["empty"]["title"], "No saved reports yet");
  intent("create");
  ASSERT_EQ(harness->moves.size(), 1u);
  // rfind with position 0 gives 0 only when the path begins with this text, so whatever follows
  // the first sentence of the prompt is left open.
  EXPECT_EQ(harness->moves[0].first.rfind(
                "/?q=Create%20a%20business%20report%20from%20my%20live%20workspace%20data.", 0),
            0u);
}

}  // namespace
}  // namespace tavrel::test
