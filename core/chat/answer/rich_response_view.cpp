/*
 * Selects from an answer's components what is worth drawing and shapes it into metrics, notes,
 * charts and tables. richResponseView walks the components once in their order and sends each by
 * its "type" to one of the four lists; other types are dropped. Label and text tests filter out
 * components that only echo an import, and missing or wrongly typed fields read as empty lists or
 * texts, so odd input shrinks the box.
 */
#include "core/chat/answer/rich_response_view.hpp"

#include <algorithm>
#include <array>

#include "core/base/number_text.hpp"
#include "core/base/white_space.hpp"
#include "core/chat/answer/value_text.hpp"

namespace tavrel {
namespace {

// The bounds of one answer's box.
constexpr std::size_t kMaxMetrics = 8;
constexpr std::size_t kMaxNotes = 4;
constexpr std::size_t kMaxBars = 12;
// Not a cut like the other limits: a table with more rows than this is dropped whole as a raw
// dump.
constexpr std::size_t kMaxTableRows = 50;
constexpr double kMinBarPercent = 2;

// Lives at namespace scope because listField returns a reference to it when the field is missing
// or is no list.
const json kEmptyList = json::array();

// The result refers into `object`, which must outlive it.
const json& listField(const json& object, std::string_view name) {
  if (!object.is_object()) return kEmptyList;
  const auto it = object.find(name);
  return it != object.end() && it->is_array() ? *it : kEmptyList;
}

std::string typeOf(const json& component) {
  return stringField(component, "type").value_or("");
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t digitsAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isDigit(text[end])) ++end;
  return end - at;
}

// "row", white space and digits, in any letter case: the label an import gives a stored row.
bool namesStoredRow(std::string_view label) {
  // The pattern may stand anywhere in the label, and a failed match moves on to the next "row": in
  // "arrow row 12" the first hit is followed by a letter after the space, the second by digits.
  // "row12" does not match, since white space is required.
  const auto lower = lowerAscii(label);
  for (auto at = lower.find("row"); at != std::string::npos; at = lower.find("row", at + 1)) {
    auto next = at + 3;
    std::size_t space = 0;
    while (const auto length = whiteSpaceLengthAt(lower, next + space)) space += length;
    if (space > 0 && digitsAt(lower, next + space) > 0) return true;
  }
  return false;
}

// Import notes ("All 300 rows stored", "… truncated. Showing …") say nothing about the question.
bool isImportNote(std::string_view text) {
  const auto lower = lowerAscii(text);
  if (lower.find("truncated. showing") != std::string::npos) return true;
  constexpr std::string_view kTail = " rows stored";
  for (auto at = lower.find("all "); at != std::string::npos; at = lower.find("all ", at + 1)) {
    const auto digits = digitsAt(lower, at + 4);
    // In "all 300 rows stored" the digits start at offset 4 and number 3, so the tail is compared
    // from offset 7. The text may go on after the tail.
    if (digits > 0 && std::string_view(lower).substr(at + 4 + digits, kTail.size()) == kTail) return true;
  }
  return false;
}

// The first present of `names`, as text; "" when none is.
std::string firstPresentText(const json& object, std::initializer_list<std::string_view> names) {
  const auto* value = firstPresent(object, names);
  return value ? valueText(*value) : "";
}

std::string noteText(const json& component) {
  auto text = firstNonEmptyText(component, {"content", "message", "description"});
  if (!text.empty()) return text;
  // Without a text of its own a note is put together from its items, as in "Import: done · Index:
  // pending".
  for (const auto& item : listField(component, "items")) {
    if (!text.empty()) text += " · ";
    text += firstNonEmptyText(item, {"label", "name"}) + ": " + firstNonEmptyText(item, {"status", "value"});
  }
  return text;
}

double barValue(const json& entry) {
  // Only the first field present is judged: a "value" holding the text "12" gives 0 even when
  // "count" is a number.
  const auto* value = firstPresent(entry, {"value", "count", "y"});
  return value && value->is_number() ? value->get<double>() : 0.0;
}

json chartView(const json& component, std::string_view locale) {
  const auto& data = listField(component, "data");
  const auto count = std::min(data.size(), kMaxBars);
  // Starting at 1 keeps the division below from dividing by zero, and draws values under 1 against
  // 1: a lone 0.5 gets 50 percent. Only the bars drawn count towards the scale, so a larger
  // thirteenth value does not shrink them.
  double scale = 1;
  for (std::size_t i = 0; i < count; ++i) scale = std::max(scale, barValue(data[i]));
  json bars = json::array();
  for (std::size_t i = 0; i < count; ++i) {
    const auto value = barValue(data[i]);
    auto label = firstNonEmptyText(data[i], {"label", "name", "x", "date"});
    if (label.empty()) label = "Item " + std::to_string(i + 1);
    // Values 40, 10 and 0 become 100, 25 and 2 percent. The floor also catches negative values,
    // while valueText keeps the real number.
    bars.push_back({{"label", std::move(label)},
                    {"percent", std::max(value / scale * 100, kMinBarPercent)},
                    {"valueText", localeNumberText(value, locale)}});
  }
  auto title = firstNonEmptyText(component, {"title"});
  return {{"title", title.empty() ? "Data overview" : title}, {"bars", std::move(bars)}};
}

json tableView(const json& component) {
  std::vector<std::string> names;
  for (const auto& column : listField(component, "columns")) names.push_back(valueText(column));
  json rows = json::array();
  for (const auto& row : listField(component, "rows")) {
    json cells = json::array();
    // Each row gets one cell per column, in column order, so cells stay under their headings. A
    // missing or null value, or a row that is no record, shows as a dash; an empty text stays
    // empty.
    for (const auto& name : names) {
      const auto it = row.is_object() ? row.find(name) : row.end();
      cells.push_back(row.is_object() && it != row.end() && !it->is_null() ? valueText(*it) : "—");
    }
    rows.push_back(std::move(cells));
  }
  auto title = firstNonEmptyText(component, {"title"});
  return {{"title", title.empty() ? "Records" : title}, {"columns", names}, {"rows", std::move(rows)}};
}

}  // namespace

bool isRawDumpTable(const json& component) {
  static constexpr std::array<std::string_view, 9> kImportColumns{"headers",    "total rows", "stored rows",
                                                                  "record key", "record_key", "raw_data",
                                                                  "note",       "label",      "data type"};
  // One such column is enough to drop the table, whatever its other columns are. Names are
  // compared in lower case, so the entries of kImportColumns must be lower case too.
  for (const auto& column : listField(component, "columns"))
    if (std::find(kImportColumns.begin(), kImportColumns.end(), lowerAscii(valueText(column))) !=
        kImportColumns.end())
      return true;
  const auto& rows = listField(component, "rows");
  if (rows.size() > kMaxTableRows) return true;
  // all_of is true for an empty list, so without the first test a table with columns but no rows
  // would count as a dump. One row with another label keeps the table.
  return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const json& row) {
    return namesStoredRow(firstPresentText(row, {"label", "Label", "name", "Name"}));
  });
}

bool isRawDumpChart(const json& component) {
  const auto& data = listField(component, "data");
  // An empty chart is kept for the same reason and is drawn with its title and no bars.
  return !data.empty() && std::all_of(data.begin(), data.end(), [](const json& entry) {
    return namesStoredRow(firstPresentText(entry, {"label", "name", "x"}));
  });
}

json richResponseView(const json& richResponse, std::string_view locale) {
  json metrics = json::array(), notes = json::array(), charts = json::array(), tables = json::array();
  for (const auto& component : listField(richResponse, "components")) {
    const auto type = typeOf(component);
    if (type == "metric") {
      // A component past the limit is skipped without ending the loop, so charts and tables after
      // it are still taken.
      if (metrics.size() < kMaxMetrics)
        metrics.push_back({{"title", firstNonEmptyText(component, {"title"})},
                           {"value", firstNonEmptyText(component, {"value"})},
                           {"description", firstNonEmptyText(component, {"description"})}});
    } else if (type == "text" || type == "status" || type == "alert") {
      // The import test runs before a slot is used, so skipped notes do not count towards the
      // limit. It looks at the note's own text, not at text built from its items.
      if (notes.size() < kMaxNotes &&
          !isImportNote(firstNonEmptyText(component, {"content", "message", "description"})))
        notes.push_back({{"title", firstNonEmptyText(component, {"title"})}, {"text", noteText(component)}});
    } else if (type == "chart") {
      if (!isRawDumpChart(component)) charts.push_back(chartView(component, locale));
    } else if (type == "table") {
      if (!isRawDumpTable(component)) tables.push_back(tableView(component));
    }
  }
  // A title or summary alone does not make a box.
  if (metrics.empty() && notes.empty() && charts.empty() && tables.empty()) return nullptr;
  return {{"title", firstNonEmptyText(richResponse, {"title"})},
          {"summary", firstNonEmptyText(richResponse, {"summary"})},
          {"metrics", std::move(metrics)},
          {"notes", std::move(notes)},
          {"charts", std::move(charts)},
          {"tables", std::move(tables)}};
}

}  // namespace tavrel
