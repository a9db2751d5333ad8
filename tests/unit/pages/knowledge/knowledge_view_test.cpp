/*
 * Checks the JSON that knowledgeView builds from a KnowledgeState: document rows, pager, count
 * line, empty text and the state without a dataset. withDocuments makes a loaded state with one
 * selected dataset, and viewOf renders it with a fixed locale and portal address. The tests then
 * change the state and render again.
 */
#include "core/pages/knowledge/knowledge_view.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

KnowledgeState withDocuments(int count) {
  KnowledgeState state{.loading = false};
  state.datasets = {{.id = "s1", .name = "Handbook", .datasetId = "kb-1"}};
  state.selected = 0;
  // Numbering starts at 1, and the search counts below rely on these names.
  for (int i = 1; i <= count; ++i)
    state.documents.push_back({.id = std::to_string(i), .name = "Doc " + std::to_string(i)});
  return state;
}

json viewOf(const KnowledgeState& state, bool narrow = false) {
  return knowledgeView(
      state, {.locale = "en-US", .narrow = narrow, .portalSettingsUrl = "https://portal/ai-settings"});
}

TEST(KnowledgeView, PagesOfTenAndTheCountLine) {
  auto state = withDocuments(23);
  struct Case {
    std::size_t page;
    std::string search;
    std::size_t rows;
    json pagerText;
    std::string countLine;
  };
  // 23 documents at ten a page make three pages, the last with 3 rows. The search ignores letter
  // case and outer spaces. Matches that fit on one page have no pager, and the count line then
  // tells how many were found.
  for (const auto& [page, search, rows, pagerText, countLine] : std::initializer_list<Case>{
           {1, "", 10, "Page 1 of 3", "23 documents in this knowledge base"},
           {3, "", 3, "Page 3 of 3", "23 documents in this knowledge base"},
           {1, "doc 2", 5, nullptr, "5 documents found"},  // Doc 2 and Doc 20 to 23
           {1, " DOC 23 ", 1, nullptr, "1 document found"},
       }) {
    SCOPED_TRACE(search + " page " + std::to_string(page));
    state.page = page;
    state.search = search;
    const auto documents = viewOf(state)["documents"];
    EXPECT_EQ(documents["rows"].size(), rows);
    // A null pager has no "text" to look up, so it is compared as null itself.
    EXPECT_EQ(documents["pager"].is_null() ? json() : documents["pager"]["text"], pagerText);
    EXPECT_EQ(documents["countLine"], countLine);
  }
}

TEST(KnowledgeView, DocumentLinesEmptyTextsAndTheNoDatasetState) {
  auto state = withDocuments(0);
  // The second document sets neither status nor word count: the status falls back to "indexed" and
  // the words part is left out.
  state.documents = {{.id = "a", .name = "A", .indexingStatus = "indexing", .wordCount = 12345},
                     {.id = "b", .name = "B"}};
  auto documents = viewOf(state)["documents"];
  EXPECT_EQ(documents["rows"][0]["line"], "indexing · 12,345 words");
  EXPECT_EQ(documents["rows"][1]["line"], "indexed");
  EXPECT_EQ(documents["countLine"], "2 documents in this knowledge base");
  // With one document left, the noun must turn singular.
  state.documents.pop_back();
  EXPECT_EQ(viewOf(state)["documents"]["countLine"], "1 document in this knowledge base");
  state.documents.clear();
  EXPECT_EQ(viewOf(state)["documents"]["emptyText"], "No documents in this knowledge base yet.");
  EXPECT_EQ(viewOf(state)["feed"]["label"], "Show uploads to “Handbook” in the AI Feed");
  EXPECT_EQ(viewOf(state, true)["addText"], "Add");

  // loading is off, so the missing dataset is a settled state and not one still being fetched.
  // With no dataset to name, there is no feed switch either.
  KnowledgeState none{.loading = false};
  const auto view = viewOf(none);
  EXPECT_EQ(view["noDataset"]["text"], "No knowledge base configured yet.");
  EXPECT_EQ(view["noDataset"]["url"], "https://portal/ai-settings");
  EXPECT_TRUE(view["feed"].is_null());
}

}  // namespace
}  // namespace tavrel
