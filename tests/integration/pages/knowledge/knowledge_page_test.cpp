/*
 * Runs a KnowledgePage against the sandbox's demo dataset and checks the JSON it publishes in the
 * "page.knowledge" slice. The set-up signs in and remembers the first dataset; a test then creates
 * the page as a local, lets it load and sends it intents. Failures are scripted per path and
 * method, and an answer is scripted right before the step that should receive it. The page changes
 * some state at once and the rest on the event loop, so checks come both before and after a wait.
 */
#include "core/pages/knowledge/knowledge_page.hpp"

#include <gtest/gtest.h>

#include "core/platform/base64.hpp"
#include "core/services/setting_documents.hpp"
#include "tests/integration/core_fixture.hpp"
#include "tests/integration/page_harness.hpp"

namespace tavrel::test {
namespace {

struct KnowledgePageTest : CoreFixture {
  void SetUp() override {
    CoreFixture::SetUp();
    signIn(*app);
    harness = std::make_unique<PageHarness>(*app, false);
    const auto datasets = run(listKnowledgeDatasets(app->account(), app->identity()));
    ASSERT_FALSE(datasets.empty());
    dataset = datasets.front();
  }
  // The harness goes while the event loop still exists, and running the loop once more lets work
  // that was already queued finish before the base class is torn down.
  void TearDown() override {
    harness.reset();
    runReady(io);
  }
  PageHarness& view() const { return *harness; }
  const json& shown() const { return view().slice("page.knowledge"); }
  // The page loads in two steps, first the datasets and then the documents of the selected one, so
  // both have to be done. Without a dataset "documents" stays null, which counts as done.
  void settle() {
    ASSERT_TRUE(runUntil(io, [&] {
      return shown()["loading"] == false &&
             (shown()["documents"].is_null() || shown()["documents"]["loadingText"].is_null());
    }));
    runReady(io);
  }
  // Goes straight to the service and not through the page, so an open page would not know of the
  // document. Call it before the page is created.
  void upload(const std::string& name) {
    run(app->api().apiPost("/agent/knowledge", json{{"action", "uploadDocument"},
                                                    {"datasetId", dataset.datasetId},
                                                    {"fileName", name},
                                                    {"base64", base64Encode("x")}}));
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& row : shown()["documents"]["rows"]) out.push_back(row["name"]);
    return out;
  }
  std::unique_ptr<PageHarness> harness;
  KnowledgeDataset dataset;
};

TEST_F(KnowledgePageTest, DocumentsPageByTenWithSearchAndDeleteOfThePageLastOne) {
  // The demo dataset holds two; 21 more make 23.
  for (int i = 1; i <= 21; ++i) upload("Doc " + std::to_string(i) + ".pdf");
  KnowledgePage page(view());
  // Checked before the event loop runs: the page publishes its loading text while it is being
  // constructed.
  EXPECT_EQ(shown()["loadingText"], "Loading knowledge...");
  settle();
  ASSERT_TRUE(shown()["datasets"][0]["selected"]);
  // Looks the documents up anew on every call, because an intent may replace the state that an
  // earlier reference pointed to.
  const auto& documents = [&]() -> const json& { return shown()["documents"]; };
  EXPECT_EQ(documents()["countLine"], "23 documents in this knowledge base");
  EXPECT_EQ(documents()["rows"].size(), 10u);
  EXPECT_EQ(documents()["pager"]["text"], "Page 1 of 3");
  EXPECT_EQ(documents()["pager"]["previousDisabled"], true);
  page.onIntent("next", json::object());
  page.onIntent("next", json::object());
  // There are 23 documents, so the pages hold 10, 10 and 3. The third "next" has nowhere to go and
  // stays on page 3.
  page.onIntent("next", json::object());
  EXPECT_EQ(documents()["pager"]["text"], "Page 3 of 3");
  EXPECT_EQ(documents()["pager"]["nextDisabled"], true);
  ASSERT_EQ(documents()["rows"].size(), 3u);
  EXPECT_EQ(documents()["rows"][0]["line"], "completed");
  EXPECT_EQ(documents()["rows"][0]["deleteLabel"],
            "Delete " + documents()["rows"][0]["name"].get<std::string>());

  // Deleting the three of the last page, after a "no" that sends nothing, lands on page 2 of 2.
  const auto deletes = sandbox->requestCount("/api/agent/knowledge");
  page.onIntent("delete", {{"id", documents()["rows"][0]["id"]}});
  runReady(io);
  EXPECT_EQ(sandbox->requestCount("/api/agent/knowledge"), deletes);
  ASSERT_EQ(view().requests.size(), 1u);
  EXPECT_EQ(view().requests[0].second["message"], "Delete “" +
                                                      documents()["rows"][0]["name"].get<std::string>() +
                                                      "” from this knowledge base? This cannot be undone.");
  view().answers["confirm"] = true;
  for (int i = 0; i < 3; ++i) {
    const auto id = documents()["rows"][0]["id"];
    page.onIntent("delete", {{"id", id}});
    // Waits for the first row to change before the next delete, which needs the id of a row still
    // present. After the third delete the first row is one of page 2, so its id differs as well.
    ASSERT_TRUE(
        runUntil(io, [&] { return documents()["rows"].empty() || documents()["rows"][0]["id"] != id; }));
  }
  EXPECT_EQ(documents()["countLine"], "20 documents in this knowledge base");
  // 23 less 3 leaves 20, exactly two pages. Page 3 no longer exists, so the page steps back to the
  // last one that does.
  EXPECT_EQ(documents()["pager"]["text"], "Page 2 of 2");

  // The search ignores case and the space in front, and shows its hits without a pager. Which "Doc
  // 1…" files are left depends on the three deleted above, so the number is taken from the rows.
  page.onIntent("search", {{"text", " DOC 1"}});
  EXPECT_TRUE(documents()["pager"].is_null());
  EXPECT_EQ(documents()["countLine"], std::to_string(documents()["rows"].size()) + " documents found");
  page.onIntent("search", {{"text", "doc 21"}});
  EXPECT_EQ(documents()["countLine"], "1 document found");
  page.onIntent("search", {{"text", "nothing of the kind"}});
  EXPECT_EQ(documents()["emptyText"], "No documents match your search.");
}

TEST_F(KnowledgePageTest, AFailedDeleteKeepsTheDocumentAndAFailedListingEmptiesTheList) {
  KnowledgePage page(view());
  settle();
  view().answers["confirm"] = true;
  const auto id = shown()["documents"]["rows"][0]["id"];
  const auto name = shown()["documents"]["rows"][0]["name"].get<std::string>();
  // The failure has an empty body, so there is no message to pass on. The page still has to show
  // some text.
  sandbox->script("/api/agent/knowledge", "POST", json::array({{{"status", 500}, {"bodyText", ""}}}));
  page.onIntent("delete", {{"id", id}});
  ASSERT_TRUE(runUntil(io, [&] { return !shown()["error"].is_null(); }));
  EXPECT_FALSE(shown()["error"].get<std::string>().empty());
  EXPECT_EQ(shown()["documents"]["rows"][0]["id"], id);

  // Listing documents is a POST to the same path as deleting, so this answer may be scripted only
  // after the delete has used up the first one.
  sandbox->script("/api/agent/knowledge", "POST",
                  json::array({{{"status", 503}, {"body", {{"message", "Knowledge service down"}}}}}));
  page.onIntent("select", {{"id", dataset.datasetId}});
  settle();
  EXPECT_EQ(shown()["error"], "Knowledge service down");
  EXPECT_TRUE(shown()["documents"]["rows"].empty());
}

TEST_F(KnowledgePageTest, AFailedDatasetLookupIsToldAndNeverShownAsNoDataset) {
  // The dataset lookup reads the settings collection of the database itself, so the failure is
  // scripted on that path.
  const auto settings = "/v1/databases/" + sandbox->env("TAVREL_APPWRITE_DATABASE") +
                        "/collections/llm_user_settings/documents";
  // Used twice below, for a refresh of a loaded page and for a page that opens during the failure.
  const json refused = json::array({{{"status", 503},
                                     {"body",
                                      {{"message", "The database is unavailable"},
                                       {"code", 503},
                                       {"type", "general_service_disabled"}}}}});
  {
    KnowledgePage page(view());
    settle();
    ASSERT_EQ(shown()["datasets"].size(), 1u);
    const auto listed = names();
    ASSERT_FALSE(listed.empty());

    // On Refresh: told, and the dataset and its documents stay.
    sandbox->script(settings, "GET", refused);
    page.onIntent("refresh", {});
    settle();
    EXPECT_EQ(shown()["error"], "The database is unavailable");
    EXPECT_EQ(shown()["datasets"].size(), 1u);
    EXPECT_EQ(names(), listed);
  }

  // Opened while it fails: told, and not taken for a workspace without a knowledge base.
  sandbox->script(settings, "GET", refused);
  // A new page has nothing loaded earlier to fall back on. An empty answer and a failed one could
  // look alike here, so "noDataset" has to stay null.
  KnowledgePage page(view());
  settle();
  EXPECT_EQ(shown()["error"], "The database is unavailable");
  EXPECT_TRUE(shown()["noDataset"].is_null());

  // The refusal was scripted once, so a refresh finds the dataset again and clears the error.
  page.onIntent("refresh", {});
  settle();
  EXPECT_TRUE(shown()["error"].is_null());
  EXPECT_EQ(shown()["datasets"].size(), 1u);
}

TEST_F(KnowledgePageTest, TheFeedPreferenceIsReadAndWrittenPerDatasetAndAFailedWriteReverts) {
  KnowledgePage page(view());
  settle();
  const auto feed = [&] { return shown()["feed"]; };
  EXPECT_EQ(feed()["label"], "Show uploads to “" + dataset.name + "” in the AI Feed");
  // The stored preference may arrive after the documents, so settle() is not enough and it gets a
  // wait of its own.
  ASSERT_TRUE(runUntil(io, [&] { return feed()["on"] == true; }));
  page.onIntent("feed", {{"on", false}});
  // The switch moves at once, before the service has answered, and "saving" marks the time until
  // then.
  EXPECT_EQ(feed()["on"], false);
  EXPECT_EQ(feed()["saving"], true);
  ASSERT_TRUE(runUntil(io, [&] { return feed()["saving"] == false; }));
  EXPECT_TRUE(feed()["error"].is_null());

  // A second page has to read the preference from the service, so finding it off shows that the
  // first write was stored.
  KnowledgePage again(view());
  settle();
  ASSERT_TRUE(runUntil(io, [&] { return feed()["on"] == false; }));
  sandbox->script("/api/settings", "POST",
                  json::array({{{"status", 500}, {"body", {{"message", "Cannot save"}}}}}));
  again.onIntent("feed", {{"on", true}});
  // "saving" is raised inside onIntent, as seen above, so this wait cannot end before the answer
  // is in.
  ASSERT_TRUE(runUntil(io, [&] { return feed()["saving"] == false; }));
  // The switch was turned on at once and goes back to off, the value still stored, when the write
  // is refused.
  EXPECT_EQ(feed()["on"], false);
  EXPECT_EQ(feed()["error"], "Cannot save");
  const auto workspace = *run(app->identity().lookupWorkspace());
  // The scope names the organisation and no user, so the preference is shared by the workspace.
  SettingScope scope{.organisationId = workspace.organisationId};
  const auto stored =
      run(getSetting(app->api(), "ai_instruction:knowledge_base:" + dataset.datasetId, scope));
  // Still the value of the first write. Beside the switch the entry holds the dataset's name and
  // "sync_to_knowledge".
  EXPECT_EQ(stored,
            (json{{"datasetName", dataset.name}, {"ai_feed_enabled", false}, {"sync_to_knowledge", true}}));
}

TEST_F(KnowledgePageTest, UploadsGoToTheChatWithTheKnowledgeIntent) {
  KnowledgePage page(view());
  settle();
  page.onIntent("askAgent", json::object());
  // The harness keeps dropped files under a number, and the "drop" intent carries that number
  // instead of the files.
  view().drops[3] = {ViewFile{.name = "plan.pdf", .bytes = "%PDF", .size = 4}};
  page.onIntent("drop", {{"dropId", 3}});
  ASSERT_TRUE(runUntil(io, [&] { return view().moves.size() == 2; }));
  EXPECT_EQ(view().moves[0].first,
            "/?q=Help%20me%20add%20a%20document%20to%20my%20knowledge%20base&intent=knowledge");
  // The file's name becomes part of the question and the intent stays "knowledge", the same as for
  // the plain question above.
  EXPECT_EQ(view().moves[1].first,
            "/?q=Summarise%20plan.pdf%20and%20highlight%20what%20stands%20out.&intent=knowledge");
  // The address holds just the name. The file itself waits in the App's hand-off, where the chat
  // can pick it up.
  ASSERT_EQ(app->fileHandOff().size(), 1u);
  EXPECT_EQ(app->fileHandOff()[0].name, "plan.pdf");
}

}  // namespace
}  // namespace tavrel::test
