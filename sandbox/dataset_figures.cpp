/*
 * Works out figures from a dataset's raw cells: totals and minimums of its number columns, and row
 * counts per value of one text column. Cells pass through the same trimming and number parsing
 * everywhere, so a column judged numeric is also summed that way.
 */
#include "sandbox/dataset_figures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace tavrel::sandbox {
namespace {

// Booleans, nulls and nested values give an empty text and so count as empty cells.
std::string cellText(const Json& cell) {
  if (cell.is_string()) return cell.get<std::string>();
  if (cell.is_number()) return toText(cell);
  return {};
}

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A plain decimal number ("-12", "3.50", "1e3"); no hexadecimal, infinity or thousands marks.
std::optional<double> numberIn(const std::string& text) {
  // strtod alone would also accept "0x1F", "inf" and "nan", so the characters are limited first.
  if (text.empty() || text.find_first_not_of("0123456789.-+eE") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // "12-3" passes the character test, but strtod stops after 12, so it is refused; "1e999"
  // overflows to infinity and is refused too.
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::string cellTextOf(const Json& cell) {
  return trimmed(cellText(cell));
}

std::optional<double> cellNumberOf(const Json& cell) {
  return numberIn(cellTextOf(cell));
}

DatasetFigures figuresOf(const Dataset& dataset) {
  DatasetFigures figures{.name = dataset.name, .rows = dataset.rows.size()};
  std::vector<std::string> texts;
  for (const auto& column : dataset.columns) {
    NumberColumn number{.name = column};
    bool filled = false, numeric = true;
    std::set<std::string> distinct;
    for (const auto& row : dataset.rows) {
      const auto text = trimmed(cellText(row.value(column, Json())));
      if (text.empty()) continue;
      distinct.insert(text);
      const auto value = numberIn(text);
      // One cell that is not a number makes the whole column text. The loop goes on only to
      // collect the distinct values.
      if (!value) numeric = false;
      if (!numeric) continue;
      number.minimum = filled ? std::min(number.minimum, *value) : *value;
      number.total += *value;
      filled = true;
    }
    if (filled && numeric)
      figures.numbers.push_back(number);
    else if (!distinct.empty() && !figures.groupColumn && distinct.size() < dataset.rows.size())
      figures.groupColumn = column;
    else if (!distinct.empty())
      texts.push_back(column);
  }
  if (!figures.groupColumn && !texts.empty()) figures.groupColumn = texts.front();
  if (!figures.groupColumn) return figures;

  std::map<std::string, std::size_t> positions;
  for (const auto& row : dataset.rows) {
    const auto value = trimmed(cellText(row.value(*figures.groupColumn, Json())));
    if (value.empty()) continue;
    // Stores an index and not a pointer, since groups may reallocate as it grows.
    auto [it, added] = positions.try_emplace(value, figures.groups.size());
    if (added) figures.groups.push_back({.value = value});
    auto& group = figures.groups[it->second];
    ++group.rows;
    if (!figures.numbers.empty())
      group.total += numberIn(trimmed(cellText(row.value(figures.numbers.front().name, Json())))).value_or(0);
  }
  // Largest groups first; equal ones stay in order of first appearance.
  std::stable_sort(figures.groups.begin(), figures.groups.end(),
                   [](const GroupValue& a, const GroupValue& b) { return a.rows > b.rows; });
  return figures;
}

// 1234.5 is printed as "1234.50", loses its last zero and gains a comma: "1,234.5".
std::string formatNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", std::abs(value));
  std::string digits(text);
  const auto point = digits.find('.');
  std::string whole = digits.substr(0, point), fraction = digits.substr(point + 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  // Tested after rounding, so -0.004 gives "0" and not "-0".
  const bool negative = value < 0 && (grouped != "0" || !fraction.empty());
  return (negative ? "-" : "") + grouped + (fraction.empty() ? "" : "." + fraction);
}

}  // namespace tavrel::sandbox
