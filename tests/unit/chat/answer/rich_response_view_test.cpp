/*
 * Checks how the components of one answer become the metrics, notes, charts and tables of a view,
 * and when the view is null because nothing is left to draw. The helpers build components in bulk
 * and wrap them in an answer with a title and a summary; the tests pass it to richResponseView
 * with a locale and read the JSON that comes back. The last two tests call isRawDumpTable and
 * isRawDumpChart directly. What those two recognise, such as 51 rows or labels ending in a row
 * number, is also what the view tests expect to be left out.
 */
#include "core/chat/answer/rich_response_view.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

json response(json components) {
  return {{"title", "Sales"}, {"summary", "Last month"}, {"components", std::move(components)}};
}

// Counting starts at 1, so the entry at index 7 reads "metric 8" and the one at index 3 reads
// "text 4".
json numbered(const std::string& type, int count, const std::string& field) {
  json list = json::array();
  for (int i = 1; i <= count; ++i) list.push_back({{"type", type}, {field, type + " " + std::to_string(i)}});
  return list;
}

// Region is text and Orders a number, and neither column name nor any value looks like an import
// dump, so the row count alone decides what happens to this table.
json tableOf(int rows) {
  json table{{"type", "table"}, {"columns", {"Region", "Orders"}}, {"rows", json::array()}};
  for (int i = 1; i <= rows; ++i)
    table["rows"].push_back({{"Region", "R" + std::to_string(i)}, {"Orders", i}});
  return table;
}

json chartOf(json data) {
  return {{"type", "chart"}, {"data", std::move(data)}};
}

// Returns a copy, because the view is a temporary that is gone once the statement ends.
json barsOf(const json& data) {
  return richResponseView(response({chartOf(data)}), "en-US")["charts"][0]["bars"];
}

// Each kind has its own limit and keeps its first entries in order: 8 of the 10 metrics, 4 of the
// 6 notes and 12 of the 20 bars.
TEST(RichResponseView, BoundsWhatOneAnswerDraws) {
  json components = numbered("metric", 10, "title");
  for (auto& note : numbered("text", 6, "content")) components.push_back(note);
  json twenty = json::array();
  for (int i = 1; i <= 20; ++i) twenty.push_back({{"label", "L" + std::to_string(i)}, {"value", i}});
  components.push_back(chartOf(twenty));
  components.push_back(tableOf(6));
  components.push_back(tableOf(50));
  components.push_back(tableOf(51));
  // A component of a type the view does not draw must not spoil the others: the view still has to
  // be an object.
  components.push_back({{"type", "gauge"}, {"value", 3}});

  const auto view = richResponseView(response(components), "en-US");
  ASSERT_TRUE(view.is_object());
  EXPECT_EQ(view["title"], "Sales");
  EXPECT_EQ(view["summary"], "Last month");
  // The sizes are asserted, not just expected, because indexing a const json array past its end is
  // undefined; the test has to stop before it reads index 7.
  ASSERT_EQ(view["metrics"].size(), 8u);
  EXPECT_EQ(view["metrics"][7]["title"], "metric 8");
  ASSERT_EQ(view["notes"].size(), 4u);
  EXPECT_EQ(view["notes"][3]["text"], "text 4");
  ASSERT_EQ(view["charts"].size(), 1u);
  ASSERT_EQ(view["charts"][0]["bars"].size(), 12u);
  EXPECT_EQ(view["charts"][0]["bars"][11]["label"], "L12");
  // A table of 6 rows carries all 6 (the view shows 5 and "1 more"); 51 rows are never drawn.
  ASSERT_EQ(view["tables"].size(), 2u);
  EXPECT_EQ(view["tables"][0]["rows"].size(), 6u);
  EXPECT_EQ(view["tables"][1]["rows"].size(), 50u);
}

// A title and a summary are not enough for a view. Once the components are missing, unknown or
// filtered out, the result is null, and so it is for input that is not an object.
TEST(RichResponseView, DrawsNothingForRawRowsOrNoComponents) {
  // The column names alone mark this table as a dump; one row is far below the row limit.
  const json rawTable{
      {"type", "table"}, {"columns", {"record_key", "raw_data"}}, {"rows", {{{"raw_data", "x"}}}}};
  // Both labels end in "Row" and a number, which marks the whole chart as a dump although its
  // values could be drawn.
  const json rawChart =
      chartOf({{{"label", "Orders - Row 1"}, {"value", 3}}, {{"label", "Orders - Row 2"}, {"value", 4}}});
  for (const auto& rich :
       {response({rawTable, rawChart}), response(json::array()), json{{"title", "Only a title"}},
        response({{{"type", "unknown"}}}), json(nullptr), json("text"),
        response({{{"type", "text"}, {"content", "All 300 rows stored for Orders."}}})})
    EXPECT_TRUE(richResponseView(rich, "en-US").is_null()) << rich.dump();
}

// Each case holds a single component, so hiding it leaves nothing to draw and the view is null;
// is_object() therefore tells whether the note was shown.
TEST(RichResponseView, HidesImportNotes) {
  struct Case {
    json component;
    bool shown;
  };
  // The phrase is found in any case and in the middle of a text, as in "Import done: ALL 12 ROWS
  // STORED.", and in content, message or description alike. It needs the number and the exact run
  // of words: "All rows stored" lacks the number and "all 3 rows were stored" has a word in
  // between, so both stay visible.
  for (const auto& [component, shown] : std::initializer_list<Case>{
           {{{"type", "text"}, {"content", "All 300 rows stored"}}, false},
           {{{"type", "status"}, {"message", "Import done: ALL 12 ROWS STORED."}}, false},
           {{{"type", "alert"}, {"description", "Preview truncated. Showing 5 of 300"}}, false},
           {{{"type", "text"}, {"content", "All rows stored"}}, true},
           {{{"type", "text"}, {"content", "all 3 rows were stored"}}, true},
           {{{"type", "text"}, {"content", "Revenue is up"}}, true},
       })
    EXPECT_EQ(richResponseView(response({component}), "en-US").is_object(), shown) << component.dump();
}

// An empty content does not count as text, so the first note falls through to message, which wins
// over description.
TEST(RichResponseView, WritesNotesFromTheirFirstText) {
  const json components{
      {{"type", "text"}, {"title", "Why"}, {"content", ""}, {"message", "Because"}, {"description", "later"}},
      {{"type", "status"},
       {"items",
        {{{"label", "API"}, {"status", "up"}},
         {{"name", "DB"}, {"value", 3}},
         {{"status", "odd"}},
         "plain"}}},
      {{"type", "alert"}, {"items", "not a list"}},
  };
  const auto notes = richResponseView(response(components), "en-US")["notes"];
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], (json{{"title", "Why"}, {"text", "Because"}}));
  // Items are joined with " · ", each as a label, a colon and a state. The label falls back to
  // name and the state to value, which gives "DB: 3"; a missing label leaves ": odd", and the item
  // that is not an object leaves just ": ".
  EXPECT_EQ(notes[1]["text"], "API: up · DB: 3 · : odd · : ");
  // Items that are not a list give an empty text, but the note itself is kept.
  EXPECT_EQ(notes[2], (json{{"title", ""}, {"text", ""}}));
}

// A bar's percent is its value against the largest value, with a scale of at least 1 and a floor
// of 2 %. With 200 as the largest, 50 gives 25, while 1 would give 0.5 and is raised to 2, as is
// -40. A lone 0.5 is measured against 1 and gives 50.
TEST(RichResponseView, ScalesChartBars) {
  struct Case {
    json data;
    std::vector<double> percents;
    std::vector<std::string> values;
  };
  // The number comes from value, count or y. A null value counts as absent, so count 5 is used,
  // but the text "12" is present and blocks the count beside it, which gives 0. Points that are
  // not objects also give 0 and keep their place.
  for (const auto& [data, percents, values] : std::initializer_list<Case>{
           // All zero: every bar at 2 % against the scale 1.
           {{{{"value", 0}}, {{"value", 0}}}, {2, 2}, {"0", "0"}},
           {{{{"value", 200}}, {{"count", 50}}, {{"y", 1}}, {{"value", -40}}},
            {100, 25, 2, 2},
            {"200", "50", "1", "-40"}},
           // The first present field counts, and it must be a number.
           {{{{"value", "12"}, {"count", 5}}, {{"value", nullptr}, {"count", 5}}, "x"},
            {2, 100, 2},
            {"0", "5", "0"}},
           {{{{"value", 0.5}}}, {50}, {"0.5"}},
           {{{{"value", 1234567.25}}}, {100}, {"1,234,567.25"}},
       }) {
    const auto bars = barsOf(data);
    // Guards the loop below, which indexes percents and values by the position of the bar.
    ASSERT_EQ(bars.size(), percents.size()) << data.dump();
    for (std::size_t i = 0; i < bars.size(); ++i) {
      EXPECT_DOUBLE_EQ(bars[i]["percent"].get<double>(), percents[i]) << data.dump();
      EXPECT_EQ(bars[i]["valueText"], values[i]) << data.dump();
    }
  }
}

// A bar takes its label from label, name, x or date. An empty label is passed over for name, the
// number 2024 becomes text, and a point with none of them is named by its position counted from 1,
// hence "Item 4".
TEST(RichResponseView, LabelsChartsAndTables) {
  const json data{{{"label", ""}, {"name", "North"}}, {{"x", 2024}}, {{"date", "2024-05"}}, {{"value", 1}}};
  const auto view = richResponseView(
      response(
          {chartOf(data),
           {{"type", "chart"}, {"title", "Orders"}, {"data", "none"}},
           {{"type", "table"},
            {"columns", {"Region", "Orders", "Comment"}},
            {"rows",
             {{{"Region", "North"}, {"Orders", 12.5}}, {{"Region", nullptr}, {"Orders", true}}, "x"}}},
           {{"type", "table"}, {"title", "Empty"}, {"columns", "Region"}, {"rows", {{{"Region", "x"}}}}}}),
      "en-US");
  ASSERT_EQ(view["charts"].size(), 2u);
  EXPECT_EQ(view["charts"][0]["title"], "Data overview");
  std::vector<std::string> labels;
  for (const auto& bar : view["charts"][0]["bars"]) labels.push_back(bar["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{"North", "2024", "2024-05", "Item 4"}));
  // Data that is not a list leaves a chart with a title and no bars; the chart is not dropped.
  EXPECT_EQ(view["charts"][1], (json{{"title", "Orders"}, {"bars", json::array()}}));

  ASSERT_EQ(view["tables"].size(), 2u);
  EXPECT_EQ(view["tables"][0]["title"], "Records");
  EXPECT_EQ(view["tables"][0]["columns"], (json{"Region", "Orders", "Comment"}));
  // Every row gets one cell for each column. A null or missing field becomes "—", and a row that
  // is not an object becomes a full row of them, so the rows stay aligned with the header.
  EXPECT_EQ(view["tables"][0]["rows"], (json{{"North", "12.5", "—"}, {"—", "true", "—"}, {"—", "—", "—"}}));
  // Columns that are not a list count as no columns, yet the row stays, as an empty list of cells.
  EXPECT_EQ(view["tables"][1],
            (json{{"title", "Empty"}, {"columns", json::array()}, {"rows", {json::array()}}}));
}

// Unlike the values of chart bars, a metric's number gets no grouping or local decimal sign:
// 1234.5 stays "1234.5" even under de-DE. Text such as "€1,200" passes through unchanged, and a
// missing description becomes empty text.
TEST(RichResponseView, ShowsMetricValuesAsSent) {
  const auto metrics = richResponseView(
      response(
          {{{"type", "metric"}, {"title", "Revenue"}, {"value", "€1,200"}},
           {{"type", "metric"}, {"title", "Orders"}, {"value", 1234.5}, {"description", "last 30 days"}}}),
      "de-DE")["metrics"];
  EXPECT_EQ(metrics[0], (json{{"title", "Revenue"}, {"value", "€1,200"}, {"description", ""}}));
  EXPECT_EQ(metrics[1], (json{{"title", "Orders"}, {"value", "1234.5"}, {"description", "last 30 days"}}));
}

TEST(IsRawDumpTable, KnowsTheRowsAnImportStored) {
  // Builds a table whose column name is harmless, so the verdict rests on the row labels; field
  // sets the key under which each row holds its label.
  const auto labelled = [](std::vector<json> labels, const char* field = "label") {
    json rows = json::array();
    for (auto& label : labels) rows.push_back({{field, std::move(label)}});
    return json{{"type", "table"}, {"columns", {"Label value"}}, {"rows", std::move(rows)}};
  };
  struct Case {
    json table;
    bool raw;
  };
  // One telling column among others is enough, and it is matched as a whole name in any case:
  // "Notes", "Labels" and "Raw data" do not match although "Note", "label" and "raw_data" do.
  // Without such a column, more than 50 rows make a dump, or labels that without exception end in
  // "Row", white space and a number. Tabs and no-break spaces (the bytes C2 A0) count as white
  // space; "Row1", "Row two", a label that is a number and a table without rows do not qualify.
  for (const auto& [table, raw] : std::initializer_list<Case>{
           {{{"columns", {"Region", "Total Rows"}}, {"rows", json::array()}}, true},
           {{{"columns", {"HEADERS"}}}, true},
           {{{"columns", {"stored rows"}}}, true},
           {{{"columns", {"Record Key"}}}, true},
           {{{"columns", {"record_key"}}}, true},
           {{{"columns", {"raw_data"}}}, true},
           {{{"columns", {"Note"}}}, true},
           {{{"columns", {"label"}}}, true},
           {{{"columns", {"Data Type"}}}, true},
           {{{"columns", {"Notes", "Labels", "Raw data"}}}, false},
           {tableOf(51), true},
           {tableOf(50), false},
           {labelled({"Orders - Row 1", "orders - ROW 22"}), true},
           {labelled({"Orders - Row\t1", "Orders - Row \xC2\xA0 2"}), true},
           {labelled({"Orders - Row 1"}, "Label"), true},
           {labelled({"Orders - Row 1"}, "Name"), true},
           {labelled({"Orders - Row 1", "Orders - Row two"}), false},
           {labelled({"Orders - Row1"}), false},
           {labelled({"Orders - Rows"}), false},
           {labelled({3}), false},
           {labelled({}), false},
           {{{"columns", "label"}, {"rows", "many"}}, false},
       })
    EXPECT_EQ(isRawDumpTable(table), raw) << table.dump();
}

// The label is read from label, name or x, with null passed over. A date is not looked at here,
// although it can label a bar. All points must match, so one "North" clears the chart, and an
// empty list or data that is not a list is no dump.
TEST(IsRawDumpChart, KnowsTheRowsAnImportStored) {
  struct Case {
    json data;
    bool raw;
  };
  for (const auto& [data, raw] : std::initializer_list<Case>{
           {{{{"label", "Orders - Row 1"}}, {{"name", "Orders - row 2"}}, {{"x", "Row 3"}}}, true},
           {{{{"label", nullptr}, {"name", "Orders - Row 1"}}}, true},
           {{{{"label", "Orders - Row 1"}}, {{"label", "North"}}}, false},
           {{{{"date", "Orders - Row 1"}}}, false},
           {json::array(), false},
           {"Row 1", false},
       })
    EXPECT_EQ(isRawDumpChart(chartOf(data)), raw) << data.dump();
}

}  // namespace
}  // namespace tavrel
