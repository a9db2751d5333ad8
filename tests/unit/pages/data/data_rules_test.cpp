/*
 * Checks how the data page's list is put together and shown. addKnowledgeDocuments merges
 * documents into the source entries, small helpers word statuses, categories and questions, and
 * dataRows and dataView render a DataState. The rows cover every entry, while the view's "shown"
 * holds indices into them, so a tab or search changes the indices and leaves the rows alone.
 */
#include "core/pages/data/data_rules.hpp"

#include <gtest/gtest.h>

#include "core/pages/data/data_view.hpp"

namespace tavrel {
namespace {

DataSourceEntry fileSource(std::string name) {
  // Braced initializers run left to right, so the id is built from the name before the next member
  // moves it away.
  return {.id = "src:integration:" + name, .name = std::move(name), .category = "file", .format = "CSV"};
}

TEST(DataRules, KnowledgeDocumentsMarkTheirFilesOrBecomeEntries) {
  // The first two names differ from "sales-report.pdf" only in case, separators and extension, so
  // both could match. ".csv" has nothing before its extension and must not be taken for the
  // unnamed document.
  std::vector<DataSourceEntry> entries{fileSource("Sales Report.csv"), fileSource("sales_report.xlsx"),
                                       fileSource(".csv")};
  addKnowledgeDocuments(entries,
                        {{.id = "d1", .name = "sales-report.pdf"},
                         {.id = "d2", .name = "README", .indexingStatus = "indexing"},
                         {.id = "d3", .name = "", .indexingStatus = ""},
                         {.id = "d4", .name = "notes.final.md"}},
                        "Handbook");
  EXPECT_TRUE(entries[0].aiKnowledge);
  EXPECT_FALSE(entries[1].aiKnowledge) << "the first file of a name takes it";
  // Three files plus four documents, less the one that marked a file. The loop below reads up to
  // entries[5], so a wrong size has to stop the test.
  ASSERT_EQ(entries.size(), 6u);
  struct Want {
    std::string_view name, format, status;
  };
  // The format is the last extension in capitals, or the whole name where there is none.
  const std::vector<Want> wants{{"README", "README", "indexing"},
                                {"Untitled document", "DOCUMENT", "ready"},
                                {"notes.final.md", "MD", "ready"}};
  for (std::size_t i = 0; i < wants.size(); ++i) {
    const auto& entry = entries[3 + i];
    EXPECT_EQ(entry.name, wants[i].name);
    EXPECT_EQ(entry.format, wants[i].format);
    EXPECT_EQ(entry.status, wants[i].status);
    EXPECT_EQ(entry.category, "knowledge");
    EXPECT_FALSE(entry.structured);
    EXPECT_EQ(entry.dataType, "Handbook");
  }
  EXPECT_EQ(entries[3].id, "src:knowledge:d2");
}

TEST(DataRules, TextsOfStatusesCategoriesAndQuestions) {
  EXPECT_EQ(statusText("ready"), "Ready");
  EXPECT_EQ(statusText("waiting for index"), "Waiting For Index");
  EXPECT_EQ(statusText(""), "");
  EXPECT_EQ(categoryLabel("dataset"), "Dataset");
  EXPECT_EQ(categoryLabel("other"), "other");
  EXPECT_EQ(askAboutQuestion("Orders"),
            "Tell me about the data source \"Orders\". What can I ask about it, and can you summarize its "
            "schema and "
            "available records?");
  EXPECT_EQ(dataHandOffQuestion({{.name = "a.csv"}, {.name = "b.pdf"}}),
            "Summarise a.csv, b.pdf and highlight what stands out. Do not print the dataset.");
}

TEST(DataView, TabsAndCountersCountTheWholeListRowsPassTabAndSearch) {
  DataState state{.loading = false};
  state.entries = {fileSource("Sales.csv"),
                   {.name = "Orders", .category = "connected", .format = "ORDERS", .recordCount = 1234},
                   {.name = "Doc", .category = "knowledge", .format = "PDF", .structured = false}};
  state.entries[0].aiFeedEnabled = false;
  state.tab = "datasets";
  state.search = "ord";
  const ListRows rowsSlice("page.data.rows");
  const auto view = dataView(state, rowsSlice);
  std::vector<std::string> labels;
  for (const auto& tab : view["tabs"]) labels.push_back(tab["label"]);
  // The numbers after "All" add up to four for three entries, because Orders counts as both
  // connected and a dataset.
  EXPECT_EQ(labels, (std::vector<std::string>{"All (3)", "Files (1)", "Connected (1)", "Datasets (1)",
                                              "Knowledge (1)"}));
  EXPECT_EQ(view["shown"], json::array({1}));
  EXPECT_EQ(view["counters"][2]["value"], "1");
  // The rows are every entry, whatever the tab and the search.
  const auto rows = dataRows(state, "en-US", "https://portal/data-sources");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1]["detail"], "Connected · ORDERS · 1,234 records");
  EXPECT_EQ(rows[1]["portalUrl"], "https://portal/data-sources");
  EXPECT_TRUE(rows[0]["aiTooltip"].is_null());
  state.tab = "all";
  state.search = "";
  EXPECT_EQ(dataView(state, rowsSlice)["shown"], json::array({0, 1, 2}));
  state.entries.clear();
  EXPECT_EQ(dataView(state, rowsSlice)["emptyText"],
            "No data sources yet. Start a chat and Tavrel will guide you through adding one.");
}

}  // namespace
}  // namespace tavrel
