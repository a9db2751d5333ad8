/*
 * Drives a DataPage through intents and checks the slice it publishes, with a signed-in App behind
 * it. A test first stores its data through the App's services, then builds the page on the harness
 * and runs io until loading ends, and only then reads rows. The cases cover how sources become
 * rows, tabs and search results, what a failed refresh leaves on screen, and how questions and
 * dropped files move on to the chat.
 */
#include "core/pages/data/data_page.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "core/chat/files/staged_file.hpp"
#include "core/platform/base64.hpp"
#include "core/services/integrations_config.hpp"
#include "tests/integration/core_fixture.hpp"
#include "tests/integration/page_harness.hpp"

namespace tavrel::test {
namespace {

struct DataPageTest : CoreFixture {
  void SetUp() override {
    CoreFixture::SetUp();
    // Signing in comes first, as the workspace lookup below runs for the signed-in account. Its
    // result is dereferenced, so the fixture relies on that account having a workspace.
    signIn(*app);
    harness = std::make_unique<PageHarness>(*app, false);
    workspace = *run(app->identity().lookupWorkspace());
  }
  // The harness refers to the App, so it is released while app is still there. The DataPage is a
  // local of the test body and is already gone by then. The last step lets io run what is still
  // ready.
  void TearDown() override {
    harness.reset();
    runReady(io);
  }
  PageHarness& view() const { return *harness; }
  json shown() const { return view().listedSlice("page.data"); }
  void settle() {
    ASSERT_TRUE(runUntil(io, [&] { return shown()["loading"] == false; }));
  }
  // Every record of one call shares the integration and endpoint ids, so a call with count 3 is
  // expected to show up as "3 records" and not as three rows. The fixed synced_at is where "synced
  // 1/1/26" in the expected details comes from.
  void storeRecords(const std::string& integrationId, const std::string& endpointId, int count) {
    for (int i = 0; i < count; ++i)
      run(app->account().createDocument("integration_data", "unique()",
                                        json{{"integration_id", integrationId},
                                             {"endpoint_id", endpointId},
                                             {"source_type", "csv"},
                                             {"organisation_id", workspace.organisationId},
                                             {"raw_data", "{}"},
                                             {"synced_at", "2026-01-01T00:00:00.000Z"}}));
  }
  void uploadKnowledge(const std::string& name) {
    const auto datasets = run(listKnowledgeDatasets(app->account(), app->identity()));
    ASSERT_FALSE(datasets.empty());
    run(app->api().apiPost("/agent/knowledge", json{{"action", "uploadDocument"},
                                                    {"datasetId", datasets.front().datasetId},
                                                    {"fileName", name},
                                                    {"mimeType", "application/pdf"},
                                                    {"base64", base64Encode("x")}}));
  }
  std::optional<json> rowNamed(const std::string& name) const {
    // The slice is held in a named local because page["rows"] is a reference into it. A temporary
    // would be gone before the loop body ran. The match is returned as a copy for the same reason.
    for (const auto page = shown(); const auto& row : page["rows"])
      if (row["name"] == name) return row;
    return std::nullopt;
  }

  std::unique_ptr<PageHarness> harness;
  WorkspaceRecord workspace;
};

TEST_F(DataPageTest, ListsEveryKindOfSourceWithItsTextsTabsAndCounters) {
  // Shop is disabled as a whole, yet its three endpoints are expected with states of their own:
  // Orders has synced, Customers reports an error, and products has neither and is Pending. Only
  // the entry without endpoints reads Disabled. Customers has no dataType, so its detail falls
  // back to the type of the integration, SHOPIFY.
  std::vector<IntegrationEntry> config{
      {{"id", "file_sales"}, {"name", "Sales Report.csv"}, {"type", "csv"}},
      {{"id", "shop"},
       {"name", "Shop"},
       {"type", "shopify"},
       {"enabled", false},
       {"endpoints",
        {{{"id", "orders"},
          {"label", "Orders"},
          {"dataType", "orders"},
          {"lastSyncAt", "2026-01-01T00:00:00Z"}},
         {{"id", "customers"}, {"label", "Customers"}, {"lastSyncStatus", "error"}},
         {{"id", "products"}}}}},
      {{"id", "old"}, {"name", "Switched off"}, {"type", "custom"}, {"enabled", false}},
  };
  run(writeIntegrationsConfig(app->api(), workspace, config));
  // These records count twice in the expected rows: under the configured file and as the dataset
  // csv_sales.csv. The shop records count only towards the Orders row, and "gone" has no config
  // entry, so its row is named after the endpoint id.
  storeRecords("file_sales", "csv_sales.csv", 3);
  storeRecords("shop", "orders", 2);
  storeRecords("gone", "old_rows", 1);
  uploadKnowledge("sales-report.pdf");
  // Without an extension, the name itself is expected where the detail otherwise shows a type,
  // although the upload says application/pdf.
  uploadKnowledge("README");

  DataPage page(view());
  // Read before io runs again, so this is the state that the constructor published.
  EXPECT_EQ(shown()["loadingText"], "Loading live data sources...");
  EXPECT_EQ(shown()["counters"][0]["value"], "—");
  settle();
  EXPECT_TRUE(shown()["error"].is_null());
  struct Want {
    const char* name;
    const char* detail;
    const char* status;
    json ai;
  };
  for (const auto& [name, detail, status, ai] : std::initializer_list<Want>{
           {"Sales Report.csv", "File · CSV · 3 records", "Ready", "Available to AI"},
           {"Orders", "Connected · ORDERS · 2 records · synced 1/1/26", "Ready", "In AI Feed"},
           {"Customers", "Connected · SHOPIFY · 0 records", "Error", "In AI Feed"},
           {"Shop", "Connected · SHOPIFY · 0 records", "Pending", "In AI Feed"},  // unnamed endpoint
           {"Switched off", "Connected · CUSTOM · 0 records", "Disabled", "In AI Feed"},
           {"csv_sales.csv", "Dataset · DATASET · 3 records · synced 1/1/26", "Ready", "In AI Feed"},
           {"old_rows", "Dataset · DATASET · 1 records · synced 1/1/26", "Ready", "In AI Feed"},
           {"README", "Knowledge · README · 0 records", "Completed", "Available to AI"},
       }) {
    SCOPED_TRACE(name);
    const auto row = rowNamed(name);
    ASSERT_NE(row, std::nullopt);
    EXPECT_EQ((*row)["detail"], detail);
    EXPECT_EQ((*row)["status"], status);
    EXPECT_EQ((*row)["aiTooltip"], ai);
  }
  EXPECT_EQ(rowNamed("sales-report.pdf"), std::nullopt) << "the imported file stands for it";
  EXPECT_EQ((*rowNamed("Orders"))["portalUrl"], app->config().portalUrl + "/data-sources/shop");
  EXPECT_EQ((*rowNamed("README"))["analytics"], false);

  std::vector<std::string> tabs;
  for (const auto state = shown(); const auto& tab : state["tabs"]) tabs.push_back(tab["label"]);
  // The 7 are the rows of the table above without README. Files, Connected and Datasets add up to
  // 1 + 4 + 4 = 9 for those 7 rows, so the tabs overlap: Orders reads as Connected but is also
  // found under Datasets below.
  const auto knowledge = shown()["rows"].size() - 7;  // the demo documents besides README
  EXPECT_EQ(tabs, (std::vector<std::string>{"All (" + std::to_string(shown()["rows"].size()) + ")",
                                            "Files (1)", "Connected (4)", "Datasets (4)",
                                            "Knowledge (" + std::to_string(knowledge) + ")"}));

  page.onIntent("tab", {{"id", "datasets"}});
  EXPECT_EQ(shown()["rows"].size(), 4u);
  // The search applies within the tab chosen before, ignoring case and outer spaces: "  ORD "
  // finds Orders but not old_rows.
  page.onIntent("search", {{"text", "  ORD "}});
  ASSERT_EQ(shown()["rows"].size(), 1u);
  EXPECT_EQ(shown()["rows"][0]["name"], "Orders");
  page.onIntent("search", {{"text", "nothing at all"}});
  EXPECT_EQ(shown()["emptyText"], "No sources match this view.");
  EXPECT_EQ(shown()["tabs"][3]["label"], "Datasets (4)") << "counts are over the whole list";
}

// A membership that cannot be read is not an organisation-less workspace: the load fails with
// the service's message and the rows shown stay.
TEST_F(DataPageTest, AMembershipLookupThatFailsFailsTheLoadAndKeepsTheRows) {
  storeRecords("kept-integration", "orders", 1);
  DataPage page(view());
  settle();
  const auto rows = shown()["rows"];
  ASSERT_FALSE(rows.empty());
  // Scripted only after the first load has succeeded, so that there are rows to keep when the
  // refresh gets the 503.
  sandbox->control("POST", "script",
                   {{"path", "/v1/databases/" + sandbox->env("TAVREL_APPWRITE_DATABASE") +
                                 "/collections/user_organisations/documents"},
                    {"method", "GET"},
                    {"responses",
                     {{{"status", 503},
                       {"body",
                        {{"message", "The database is being upgraded"},
                         {"code", 503},
                         {"type", "general_server_error"}}}}}}});
  page.onIntent("refresh", json::object());
  settle();
  EXPECT_EQ(shown()["error"], "The database is being upgraded");
  EXPECT_EQ(shown()["rows"], rows);
}

TEST_F(DataPageTest, QuestionsAndFilesGoToTheChat) {
  DataPage page(view());
  settle();
  // The move is expected as soon as the intent returns, without running io. The drop further down
  // has to wait, since its files come from a coroutine.
  page.onIntent("askTavrel", json::object());
  ASSERT_EQ(view().moves.size(), 1u);
  EXPECT_EQ(view().moves[0].first,
            "/?q=Help%20me%20add%20or%20connect%20a%20data%20source.%20Ask%20what%20kind%20of%20data%20I%"
            "20have%20and%"
            "20guide%20me%20through%20the%20next%20step%20in%20chat.");
  // The key must equal the dropId sent with the intent, as the harness looks the files up by it.
  view().drops[7] = {ViewFile{.name = "a.csv", .type = "text/csv", .bytes = "x,y\n1,2\n", .size = 8},
                     ViewFile{.name = "b.xlsx", .bytes = "zip", .size = 3}};
  page.onIntent("drop", {{"dropId", 7}});
  ASSERT_TRUE(runUntil(io, [&] { return view().moves.size() == 2; }));
  ASSERT_EQ(view().moves.size(), 2u);
  EXPECT_EQ(
      view().moves[1].first,
      "/?q=Summarise%20a.csv%2C%20b.xlsx%20and%20highlight%20what%20stands%20out.%20Do%20not%20print%20the%"
      "20dataset.");
  // The path carries only the file names, within the question. The contents reach the chat through
  // the App's hand-off list, in the order dropped.
  ASSERT_EQ(app->fileHandOff().size(), 2u);
  EXPECT_EQ(app->fileHandOff()[0].name, "a.csv");
  EXPECT_EQ(app->fileHandOff()[0].bytes, "x,y\n1,2\n");
}

}  // namespace
}  // namespace tavrel::test
