/*
 * Checks how saved report content becomes Markdown, a file name, a short preview and a list of
 * entries. renderReportMarkdown lays out the content, and reportEntryOf gives a stored document
 * the same form of content plus a title and time. Older entries come from a separate JSON array:
 * olderReportEntries drops those already present as documents, sortNewestFirst orders both kinds
 * together, and withoutOlderReport takes one out of the array.
 */
#include "core/pages/reports/report_markdown.hpp"

#include <gtest/gtest.h>

#include "core/pages/reports/report_entries.hpp"

namespace tavrel {
namespace {

TEST(RenderReportMarkdown, LaysOutEveryComponentKind) {
  // The components mix complete items with gaps. A metric of 0 is a real value, while a missing
  // value becomes a dash. The bare string, the chart and the table without columns must leave no
  // trace in the output.
  const json content{
      {"title", "Q3"},
      {"summary", "Up **12%**."},
      {"components",
       json::array({
           {{"type", "metric"}, {"title", "Revenue"}, {"value", 1234.5}, {"description", "Net"}},
           {{"type", "metric"}, {"value", 0}},
           {{"type", "metric"}, {"title", "Missing"}},
           "not an object",
           {{"type", "text"}, {"content", "Body"}},
           {{"type", "alert"}, {"description", "Careful"}},
           {{"type", "status"}, {"title", "State"}, {"message", "Fine"}},
           {{"type", "chart"}, {"title", "Left out"}},
           {{"type", "table"}, {"title", "No columns"}},
           {{"type", "table"},
            {"columns", json::array({"A", "B"})},
            {"rows", json::array({{{"A", "a|b"}, {"B", nullptr}}, {{"A", 2}}})}},
       })},
      {"insights", json::array({"Plain", {{"title", "Titled"}}, {{"description", "Described"}}, {{"x", 1}}})},
      {"recommendations", json::array({{{"text", "Do"}}, {{"title", "Then"}}})},
  };
  // The title inside the content wins over "Given". A component without a title is headed by a
  // word for its type, and a missing metric description still takes its line, hence the three line
  // breaks after 0. A pipe in a cell is escaped so it cannot open a new column, and null or
  // missing cells stay empty. A list item with no known text field is printed as raw JSON.
  EXPECT_EQ(renderReportMarkdown(content, "Given", "Week 1"),
            "# Q3\n\n_Week 1_\n\nUp **12%**.\n\n"
            "### Revenue\n**1234.5**\nNet\n\n"
            "### Metric\n**0**\n\n\n"
            "### Missing\n**—**\n\n\n"
            "### Finding\nBody\n\n"
            "### Alert\nCareful\n\n"
            "### State\nFine\n\n"
            "### Details\n| A | B |\n| --- | --- |\n| a\\|b |  |\n| 2 |  |\n\n"
            "## Key insights\n- Plain\n- Titled\n- Described\n- {\"x\":1}\n\n"
            "## Recommended next steps\n- Do\n- Then");
}

TEST(RenderReportMarkdown, TextsNullAndEmptyContent) {
  struct Case {
    json content;
    std::string want;
  };
  // A string is first tried as JSON. Text that does not parse is returned unchanged, parsed
  // objects are laid out, and a parsed null or array gives the fixed sentence. The "__" is the
  // period line with an empty period between its two underscores.
  for (const auto& [content, want] : std::initializer_list<Case>{
           {"A plain sentence, not JSON.", "A plain sentence, not JSON."},
           {"# Already *Markdown*\n\n- item", "# Already *Markdown*\n\n- item"},
           {"null", "No report content was saved."},
           {nullptr, "No report content was saved."},
           {"[1,2]", "No report content was saved."},
           {"{\"period\":\"\"}", "# T\n\n__"},
           {json::object(), "# T\n\n__"},
       })
    EXPECT_EQ(renderReportMarkdown(content, "T", ""), want) << content;
}

TEST(RenderReportMarkdown, CapsTablesAndLists) {
  // Both inputs exceed their limits: 150 rows against 100, and 25 list items against 20.
  json rows = json::array();
  for (int i = 1; i <= 150; ++i) rows.push_back({{"n", i}});
  json insights = json::array();
  for (int i = 1; i <= 25; ++i) insights.push_back("insight " + std::to_string(i));
  const auto markdown = renderReportMarkdown(
      json{
          {"components", json::array({{{"type", "table"}, {"columns", json::array({"n"})}, {"rows", rows}}})},
          {"insights", insights},
          {"recommendations", insights}},
      "T", "");
  // The pipes make the search match a whole cell, so 100 and 101 show exactly where the table
  // ends.
  EXPECT_NE(markdown.find("| 100 |"), std::string::npos);
  EXPECT_EQ(markdown.find("| 101 |"), std::string::npos);
  EXPECT_NE(markdown.find("## Key insights\n- insight 1\n"), std::string::npos);
  EXPECT_NE(markdown.find("- insight 20\n\n## Recommended"), std::string::npos);
  // This searches the whole text, so it also covers the recommendations, which were given the same
  // 25 items.
  EXPECT_EQ(markdown.find("insight 21"), std::string::npos);
}

TEST(ReportFileName, FromTheTitle) {
  struct Case {
    std::string_view title, want;
  };
  // ASCII letters and digits are kept in lower case, each run of other characters becomes one
  // hyphen, and hyphens at the ends go. "Rapport été" thus keeps only the t of its last word, and
  // a name with nothing left becomes "report". Slashes and dots of a path do not survive.
  for (auto [title, want] : std::initializer_list<Case>{
           {"Q3 Sales Report", "q3-sales-report.md"},
           {"Отчёт", "report.md"},
           {"Rapport été", "rapport-t.md"},
           {"Tavrel report", "tavrel-report.md"},
           {"", "report.md"},
           {"--A  B--", "a-b.md"},
           {"../../etc/passwd", "etc-passwd.md"},
       })
    EXPECT_EQ(reportFileName(title), want) << title;
}

TEST(ReportPreview, FlattensAndCuts) {
  // Markers are removed inside the line too, and the gaps they leave shrink to one space.
  EXPECT_EQ(reportPreview("# Title\n\n- **bold** `code` > quote | cell --- end"),
            "Title bold code quote cell end");
  const auto preview = reportPreview(std::string(300, 'x'));
  EXPECT_EQ(preview.size(), 220u);
  // size() counts bytes; the cut falls among the x's, before the two-byte é.
  EXPECT_EQ(reportPreview(std::string(230, 'x') + "é").size(), 220u);
}

TEST(ReportEntries, DocumentsOlderEntriesAndOrder) {
  // The document has no title and no time, so it takes the default title and the time passed in.
  // Its report_json is the text "null", which counts as no content.
  const auto entry = reportEntryOf(json{{"$id", "r1"}, {"report_json", "null"}}, "2026-01-01T00:00:00.000Z");
  EXPECT_EQ(entry.title, "Tavrel report");
  EXPECT_EQ(entry.content, "No report content was saved.");
  EXPECT_EQ(entry.createdAt, "2026-01-01T00:00:00.000Z");
  // Without report_json the document itself is the content.
  const auto whole =
      reportEntryOf(json{{"id", "r2"}, {"title", "Doc"}, {"summary", "S"}, {"createdAt", "x"}}, "now");
  EXPECT_EQ(whole.content, "# Doc\n\n__\n\nS");

  // r1 is left out because its id is in the given list, and the bare string because it is no
  // object. The number 7 becomes the text "7", and o2 stays even without content.
  const json older = json::array({{{"id", "r1"}, {"title", "Shadowed"}},
                                  {{"id", 7}, {"content", "Seven"}, {"createdAt", "2026-02-01T00:00:00Z"}},
                                  "not an entry",
                                  {{"id", "o2"}, {"createdAt", "not a time"}}});
  auto entries = olderReportEntries(older, {"r1"});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "7");
  EXPECT_TRUE(entries[0].older);
  EXPECT_EQ(entries[1].content, "");
  EXPECT_EQ(reportFileName(entries[1].title), "report.md");

  // Before sorting the order is 7 (February), o2 (no readable time), r1 (January), so r1 has to
  // move ahead of o2.
  entries.push_back(entry);
  sortNewestFirst(entries);
  EXPECT_EQ(entries[0].id, "7");
  EXPECT_EQ(entries[1].id, "r1");
  EXPECT_EQ(entries[2].id, "o2");  // unreadable: the oldest

  // The text "7" must match the numeric id 7. All other elements stay in order, even the one that
  // is not an object.
  EXPECT_EQ(withoutOlderReport(older, "7"), json::array({older[0], older[2], older[3]}));
  EXPECT_EQ(reportDeleteQuestion(entry), "Delete “Tavrel report”? This cannot be undone.");
}

}  // namespace
}  // namespace tavrel
