/*
 * Lays out a report's JSON as Markdown and derives a file name and a plain preview from a report's
 * texts. The renderer collects lines in a vector, to which helpers append a heading, its body and
 * an empty line as separator, then joins and trims them. Components of an unknown type and lists
 * that are not arrays are left out without an error, so a partly filled report still gives a
 * document.
 */
#include "core/pages/reports/report_markdown.hpp"

#include <vector>

#include "core/base/utf8_text.hpp"
#include "core/base/white_space.hpp"
#include "core/chat/answer/value_text.hpp"

namespace tavrel {
namespace {

constexpr std::size_t kPreviewCharacters = 220;

// The member as text when it is present and not empty.
std::string textMember(const json& object, std::string_view name) {
  const auto it = object.find(name);
  return it == object.end() ? std::string() : valueText(*it);
}

std::string orDefault(std::string text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : text;
}

// A "|" in the text would start a new cell, so it gets a backslash before it. A row that is not an
// object gives empty cells, which keeps the column count.
std::string cellText(const json& row, const std::string& column) {
  std::string text = row.is_object() ? textMember(row, column) : std::string();
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == '|') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string tableRow(const std::vector<std::string>& cells) {
  std::string line = "| ";
  for (std::size_t i = 0; i < cells.size(); ++i) line += (i ? " | " : "") + cells[i];
  return line + " |";
}

// Needs `columns` to be an array, which addComponent checks first: [] on a const json must not be
// given a missing key. The column names serve both as headings and as the keys looked up in each
// row.
void addTable(std::vector<std::string>& lines, const json& component) {
  std::vector<std::string> columns;
  for (const auto& column : component["columns"]) columns.push_back(valueText(column));
  lines.push_back("### " + orDefault(textMember(component, "title"), "Details"));
  lines.push_back(tableRow(columns));
  // The delimiter row, one "---" per column, is what makes Markdown read the lines as a table.
  lines.push_back(tableRow(std::vector<std::string>(columns.size(), "---")));
  const auto rows = component.find("rows");
  if (rows != component.end() && rows->is_array()) {
    std::size_t count = 0;
    for (const auto& row : *rows) {
      // Row 101 ends the loop; the rest is dropped without a note in the text.
      if (count++ == kReportTableRowLimit) break;
      std::vector<std::string> cells;
      for (const auto& column : columns) cells.push_back(cellText(row, column));
      lines.push_back(tableRow(cells));
    }
  }
  lines.emplace_back();
}

void addComponent(std::vector<std::string>& lines, const json& component) {
  const auto type = textMember(component, "type");
  if (type == "metric") {
    lines.push_back("### " + orDefault(textMember(component, "title"), "Metric"));
    const auto value = component.find("value");
    // A missing or null value shows a dash in place of an empty pair of bold marks.
    lines.push_back("**" + (value == component.end() || value->is_null() ? "—" : valueText(*value)) + "**");
    lines.push_back(textMember(component, "description"));
    lines.emplace_back();
  } else if (type == "text" || type == "alert" || type == "status") {
    lines.push_back("### " +
                    orDefault(textMember(component, "title"), type == "alert" ? "Alert" : "Finding"));
    const auto* text = firstPresent(component, {"content", "description", "message"});
    lines.push_back(text ? valueText(*text) : std::string());
    lines.emplace_back();
  } else if (type == "table" && component.contains("columns") && component["columns"].is_array()) {
    addTable(lines, component);
  }
}

void addList(std::vector<std::string>& lines, const json& content, std::string_view member,
             std::string_view heading, std::initializer_list<std::string_view> names) {
  const auto items = content.find(member);
  // An empty list gets no heading either.
  if (items == content.end() || !items->is_array() || items->empty()) return;
  lines.emplace_back(heading);
  std::size_t count = 0;
  for (const auto& item : *items) {
    if (count++ == kReportListItemLimit) break;
    std::string text;
    if (item.is_object()) {
      const auto* named = firstPresent(item, names);
      // An object with none of the names is shown as its JSON rather than lost.
      text = named ? valueText(*named) : toJsonText(item);
    } else {
      text = valueText(item);
    }
    lines.push_back("- " + text);
  }
  lines.emplace_back();
}

std::string trimmed(std::string text) {
  const auto kept = trimWhiteSpace(text);
  return std::string(kept);
}

}  // namespace

std::string renderReportMarkdown(const json& content, std::string_view title, std::string_view period) {
  json report = content;
  if (content.is_string()) {
    auto parsed = parseJson(content.get_ref<const std::string&>());
    // Text that does not parse counts as Markdown and goes back untrimmed; text that parses to
    // something other than an object, such as "42", gets the notice below instead.
    if (!parsed) return content.get<std::string>();
    report = std::move(*parsed);
  }
  if (!report.is_object()) return "No report content was saved.";
  std::vector<std::string> lines;
  lines.push_back("# " + orDefault(textMember(report, "title"), title));
  lines.emplace_back();
  lines.push_back("_" + orDefault(textMember(report, "period"), period) + "_");
  lines.emplace_back();
  if (auto summary = textMember(report, "summary"); !summary.empty()) {
    lines.push_back(std::move(summary));
    lines.emplace_back();
  }
  if (const auto components = report.find("components"); components != report.end() && components->is_array())
    for (const auto& component : *components)
      if (component.is_object()) addComponent(lines, component);
  addList(lines, report, "insights", "## Key insights", {"title", "description"});
  addList(lines, report, "recommendations", "## Recommended next steps", {"text", "title"});
  std::string markdown;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) markdown += '\n';
    markdown += lines[i];
  }
  // Trimming removes the empty separator line the last part leaves behind.
  return trimmed(std::move(markdown));
}

// "Q3 Report: Sales!" gives "q3-report-sales.md": the colon and the space after it share one "-",
// and the one from "!" is removed at the end.
std::string reportFileName(std::string_view title) {
  std::string name;
  bool run = false;
  for (const char raw : title.empty() ? std::string_view("report") : title) {
    const char c = raw >= 'A' && raw <= 'Z' ? static_cast<char>(raw - 'A' + 'a') : raw;
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      name += c;
      run = false;
    } else if (!run) {
      name += '-';
      run = true;
    }
  }
  if (!name.empty() && name.front() == '-') name.erase(0, 1);
  if (!name.empty() && name.back() == '-') name.pop_back();
  return (name.empty() ? "report" : name) + ".md";
}

std::string reportPreview(std::string_view content) {
  std::string flat;
  bool blank = false;
  // Four bytes per character at most (the content is valid UTF-8, as all JSON text): what
  // follows cannot reach the preview.
  for (std::size_t at = 0; at < content.size() && flat.size() < 4 * kPreviewCharacters;) {
    if (const auto length = whiteSpaceLengthAt(content, at); length > 0) {
      blank = true;
      at += length;
      continue;
    }
    const char c = content[at++];
    // These marks end a word as white space does: "year-end" becomes "year end". They are ASCII,
    // so they cannot match a byte inside a longer character.
    if (std::string_view("#*`>|-").find(c) != std::string_view::npos) {
      blank = true;
      continue;
    }
    // A blank is written only when text follows, so "# Sales | 5% " gives "Sales 5%" with none at
    // either end.
    if (blank && !flat.empty()) flat += ' ';
    blank = false;
    flat += c;
  }
  return std::string(firstCharacters(flat, kPreviewCharacters));
}

}  // namespace tavrel
