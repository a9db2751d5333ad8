/*
 * Builds the JSON the knowledge page shows from its state, without changing that state.
 * knowledgeView fills the slice in stages and returns early while datasets load, when there are
 * none and when none is selected, so the sections not reached stay null or empty. The search is
 * applied first, and the count line, page count and rows all follow from its matches. The page's
 * own handlers use searchedDocuments and pageCount as well, so paging there and here agrees.
 */
#include "core/pages/knowledge/knowledge_view.hpp"

#include "core/base/number_text.hpp"
#include "core/base/search_text.hpp"

namespace tavrel {
namespace {

// One row of the list. A missing or empty status reads as "indexed", and the word count is added
// only when known: 42 words without a status gives "indexed · 42 words".
json documentView(const KnowledgeDocument& document, const KnowledgeState& state, std::string_view locale) {
  auto line =
      document.indexingStatus && !document.indexingStatus->empty() ? *document.indexingStatus : "indexed";
  if (document.wordCount) line += " · " + localeNumberText(*document.wordCount, locale) + " words";
  return {{"id", document.id},
          {"name", document.name},
          {"line", std::move(line)},
          {"deleteLabel", "Delete " + document.name},
          {"deleting", state.deletingId == document.id}};
}

}  // namespace

// The pointers lead into state.documents and keep its order. They hold only until that vector is
// changed, so use them at once and do not store them.
std::vector<const KnowledgeDocument*> searchedDocuments(const KnowledgeState& state) {
  std::vector<const KnowledgeDocument*> shown;
  for (const auto& document : state.documents)
    if (containsSearch(document.name, state.search, false)) shown.push_back(&document);
  return shown;
}

std::size_t pageCount(std::size_t shown) {
  // Rounds up: 10 documents give (10 + 9) / 10 = 1 page, 11 give 20 / 10 = 2. No documents still
  // count as one page, which keeps page numbers starting at 1.
  return shown == 0 ? 1 : (shown + kKnowledgePageSize - 1) / kKnowledgePageSize;
}

json knowledgeView(const KnowledgeState& state, const KnowledgeViewContext& context) {
  json view{{"loading", state.loading},
            {"loadingText", state.loading ? json("Loading knowledge...") : json(nullptr)},
            {"addText", context.narrow ? "Add" : "Add knowledge"},
            {"error", state.error.empty() ? json(nullptr) : json(state.error)},
            {"noDataset", nullptr},
            {"datasets", json::array()},
            {"feed", nullptr},
            {"documents", nullptr}};
  if (state.loading) return view;
  if (state.datasets.empty()) {
    // Not after a failed lookup, which the error tells.
    if (state.error.empty())
      view["noDataset"] = {{"text", "No knowledge base configured yet."},
                           {"linkText", "Set one up in the portal"},
                           {"url", context.portalSettingsUrl}};
    return view;
  }
  for (std::size_t i = 0; i < state.datasets.size(); ++i)
    view["datasets"].push_back({{"id", state.datasets[i].datasetId},
                                {"name", state.datasets[i].name},
                                {"selected", state.selected == i}});
  if (!state.selected) return view;
  const auto& dataset = state.datasets[*state.selected];
  view["feed"] = {{"label", "Show uploads to “" + dataset.name + "” in the AI Feed"},
                  {"hint",
                   "Saved per knowledge dataset. When off, documents stay searchable in chat but are hidden "
                   "from the feed."},
                  {"on", state.feedOn},
                  {"saving", state.feedSaving},
                  {"error", state.feedError.empty() ? json(nullptr) : json(state.feedError)}};
  const auto shown = searchedDocuments(state);
  const bool searching = !isBlankSearch(state.search);
  const auto pages = pageCount(shown.size());
  // The stored page may lie beyond the matches, so it is limited here. As both numbers are at
  // least 1, the (page - 1) below cannot wrap around.
  const auto page = std::min(state.page, pages);
  json documents = json::array();
  // With 23 matches, page 2 covers indexes 10 to 19, and page 3 covers 20 to 22 because the end is
  // cut to the number of matches.
  for (std::size_t i = (page - 1) * kKnowledgePageSize; i < std::min(shown.size(), page * kKnowledgePageSize);
       ++i)
    documents.push_back(documentView(*shown[i], state, context.locale));
  json emptyText = nullptr;
  // Held back while documents load, when an empty list does not yet mean there are none.
  if (!state.documentsLoading && shown.empty())
    emptyText = searching ? "No documents match your search." : "No documents in this knowledge base yet.";
  json pager = nullptr;
  // Null when everything fits on one page; 11 matches are the fewest that bring up the pager.
  if (shown.size() > kKnowledgePageSize)
    pager = {{"text", "Page " + std::to_string(page) + " of " + std::to_string(pages)},
             {"previousDisabled", page <= 1},
             {"nextDisabled", page >= pages}};
  // The count line tells the matches on all pages, not the rows shown: 23 matches read "23
  // documents found" during a search, even with 10 rows.
  view["documents"] = {
      {"loadingText", state.documentsLoading ? json("Loading documents...") : json(nullptr)},
      {"countLine", std::to_string(shown.size()) + (shown.size() == 1 ? " document" : " documents") +
                        (searching ? " found" : " in this knowledge base")},
      {"search", state.search},
      {"rows", std::move(documents)},
      {"emptyText", std::move(emptyText)},
      {"pager", std::move(pager)}};
  return view;
}

}  // namespace tavrel
