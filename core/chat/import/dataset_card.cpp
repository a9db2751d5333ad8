/*
 * Turns the record of an imported file into the JSON that the dataset card is drawn from. Badges
 * and field chips are gathered first, then put together with the counts line, the ready-made
 * questions and a small preview table. Nothing is read or stored here: all values come from the
 * dataset and its profile.
 */
#include "core/chat/import/dataset_card.hpp"

#include <algorithm>

#include "core/chat/files/field_question.hpp"

namespace tavrel {
namespace {

constexpr std::size_t kPreviewColumns = 6;
constexpr std::size_t kPreviewRows = 5;

// Gives JSON null, not an empty table, when the profile holds no preview rows.
json previewOf(const tabular::FileProfile& profile) {
  if (profile.preview.empty()) return nullptr;
  // Never more than the headers there are, which also keeps the iterator range over the headers
  // below within bounds.
  const auto columns = std::min(kPreviewColumns, profile.headers.size());
  json rows = json::array();
  for (std::size_t row = 0; row < std::min(kPreviewRows, profile.preview.size()); ++row) {
    json cells = json::array();
    const auto& values = profile.preview[row];
    // A row may hold fewer values than there are headers. Its missing cells get a dash, so each
    // row is as wide as the header line: two values under four headers give two dashes.
    for (std::size_t column = 0; column < columns; ++column)
      cells.push_back(column < values.size() ? values[column] : "—");
    rows.push_back(std::move(cells));
  }
  // Nine headers give "Showing 6 of 9 columns."; with six or fewer the note is empty.
  const auto note = profile.headers.size() > kPreviewColumns
                        ? "Showing " + std::to_string(kPreviewColumns) + " of " +
                              std::to_string(profile.headers.size()) + " columns."
                        : std::string();
  return json{
      {"headers", std::vector<std::string>(profile.headers.begin(), profile.headers.begin() + columns)},
      {"rows", std::move(rows)},
      {"note", note}};
}

}  // namespace

// Counts are written as plain numbers, as in the announcing message.
json datasetCardView(const ImportedDataset& dataset, std::string_view /*locale*/) {
  const auto& profile = dataset.profile;
  json badges = json::array();
  if (dataset.aiFeed) badges.push_back("AI Feed");
  if (dataset.knowledge) badges.push_back("Knowledge");
  json fields = json::array();
  for (const auto& field : profile.fields)
    fields.push_back({{"kind", tabular::fieldKindName(field.kind)},
                      {"name", field.name},
                      {"tooltip", "Ask about " + field.name},
                      {"question", buildFieldQuestion(profile, field)}});
  // Without a data-source import there is no stored count, and the line falls back to the full
  // one: "40 of 40 rows". A long file that was imported reads "300 of 1200 rows".
  return json{{"sourceName", profile.sourceName},
              {"countsLine", std::to_string(dataset.storedRows.value_or(profile.rowCount)) + " of " +
                                 std::to_string(profile.rowCount) + " rows · " +
                                 std::to_string(profile.headers.size()) + " fields"},
              {"badges", std::move(badges)},
              {"knowledgeError", dataset.knowledgeError ? "AI Knowledge: " + *dataset.knowledgeError : ""},
              {"fields", std::move(fields)},
              {"summariseQuestion", "Summarise " + profile.sourceName +
                                        " and highlight what needs attention. Do not print the dataset."},
              {"standsOutQuestion",
               "What should I investigate first in " + profile.sourceName + "? Do not print the dataset."},
              {"preview", previewOf(profile)}};
}

}  // namespace tavrel
