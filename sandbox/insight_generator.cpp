/*
 * Scans datasets for three kinds of finding: a shift between the earlier and later rows, a value
 * far from the average, and columns with many empty cells. The first two look at the numeric
 * columns reported by figuresOf(), the third at all columns. Each hit goes through finding(),
 * which gives it the common record shape, and the results keep dataset order.
 */
#include "sandbox/insight_generator.hpp"

#include <cmath>

#include "sandbox/dataset_figures.hpp"

namespace tavrel::sandbox {
namespace {

// The fingerprint holds kind, dataset and column but no value or time, so the same kind of finding
// in the same column gets the same one on a later run. Actions are separated by newlines, and the
// evidence is JSON stored as text.
Json finding(const Dataset& dataset, const std::string& kind, const std::string& column,
             const std::string& severity, std::string title, std::string description, std::string why,
             std::string actions, const std::string& now) {
  return Json{
      {"fingerprint", kind + ":" + dataset.name + ":" + column},
      {"title", std::move(title)},
      {"description", std::move(description)},
      {"severity", severity},
      {"status", "new"},
      {"source_label", dataset.name},
      {"first_detected_at", now},
      {"last_detected_at", now},
      {"occurrence_count", 1},
      {"recommended_actions", std::move(actions)},
      {"evidence_json", toText(Json{{"whyGenerated", std::move(why)}, {"column", column}})},
      {"verification_link", "/data-sources"},
  };
}

std::vector<double> numbersOf(const Dataset& dataset, const std::string& column) {
  std::vector<double> values;
  for (const auto& row : dataset.rows)
    if (auto value = cellNumberOf(row.value(column, Json()))) values.push_back(*value);
  return values;
}

}  // namespace

std::vector<Json> derivedInsights(const std::vector<Dataset>& datasets, const std::string& now) {
  std::vector<Json> found;
  for (const auto& dataset : datasets) {
    const auto figures = figuresOf(dataset);
    for (const auto& column : figures.numbers) {
      const auto values = numbersOf(dataset, column.name);
      // Counts numeric cells, not rows. Too few of them skip both the change and the outlier test,
      // while the missing-cell test below still runs.
      if (values.size() < 4) continue;
      // The later half of the rows against the earlier half.
      const auto half = values.size() / 2;
      double earlier = 0, later = 0;
      for (std::size_t i = 0; i < values.size(); ++i) (i < half ? earlier : later) += values[i];
      if (earlier != 0) {
        // Dividing by the absolute value keeps the sign right for negative totals: from -100 to
        // -50 is +50, a rise. The values 10, 10, 12, 13 give 20 against 25, so +25, reported as
        // "rose 25%" with severity "high".
        const double change = (later - earlier) / std::fabs(earlier) * 100;
        if (std::fabs(change) >= 10) {
          const auto percent = formatNumber(std::round(std::fabs(change)));
          found.push_back(finding(
              dataset, "change", column.name, std::fabs(change) >= 25 ? "high" : "medium",
              column.name + (change < 0 ? " fell " : " rose ") + percent + "% in " + dataset.name,
              "The later rows of " + dataset.name + " add up to " + formatNumber(later) + " " + column.name +
                  ",\nagainst " + formatNumber(earlier) + " in the earlier rows.",
              "The total moved by " + percent + "% between the two halves of the period.",
              "Compare the latest period with the one before\nCheck which rows drive the change", now));
        }
      }
      // A value far from the others.
      double mean = 0;
      for (double value : values) mean += value;
      mean /= static_cast<double>(values.size());
      double spread = 0;
      for (double value : values) spread += (value - mean) * (value - mean);
      spread = std::sqrt(spread / static_cast<double>(values.size()));
      for (double value : values) {
        // Seven values of 10 and one of 50 have mean 15 and spread about 13.2; 50 lies 35 away,
        // beyond 2.5 * 13.2 = 33, and is reported.
        if (spread > 0 && std::fabs(value - mean) > 2.5 * spread) {
          found.push_back(finding(dataset, "outlier", column.name, "high",
                                  "Unusual " + column.name + " value in " + dataset.name,
                                  "One row has " + column.name + " " + formatNumber(value) +
                                      ", far from the average of " + formatNumber(mean) + ".",
                                  "The value lies more than 2.5 standard deviations from the mean.",
                                  "Check the row for an entry error", now));
          // One finding per column is enough, as a second would carry the same fingerprint.
          break;
        }
      }
    }
    // Columns that are empty in many rows.
    for (const auto& column : dataset.columns) {
      std::size_t missing = 0;
      for (const auto& row : dataset.rows)
        if (cellTextOf(row.value(column, Json())).empty()) ++missing;
      // Multiplying avoids fractions: of 10 rows, 2 missing give 10 < 10, false, so they are
      // reported, while 1 missing is skipped. Without the empty test, a dataset with no rows would
      // report every column, since 0 < 0 is false.
      if (dataset.rows.empty() || missing * 5 < dataset.rows.size()) continue;
      found.push_back(
          finding(dataset, "missing", column, "low",
                  column + " is missing in " + std::to_string(missing) + " rows of " + dataset.name,
                  std::to_string(missing) + " of " + std::to_string(dataset.rows.size()) + " rows have no " +
                      column + ".",
                  "At least a fifth of the rows leave the column empty.",
                  "Fill in the missing values at the source", now));
    }
  }
  return found;
}

}  // namespace tavrel::sandbox
