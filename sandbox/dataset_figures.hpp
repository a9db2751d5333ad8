#pragma once
// What the agent reads out of a dataset: its size, the totals of its number columns and the most
// frequent values of its grouping column.
#include <optional>
#include <string>
#include <vector>

#include "sandbox/workspace_datasets.hpp"

namespace tavrel::sandbox {

struct NumberColumn {
  std::string name;
  double total = 0;
  double minimum = 0;
};

struct GroupValue {
  std::string value;
  std::size_t rows = 0;
  double total = 0;  // of the first number column
};

struct DatasetFigures {
  std::string name;
  std::size_t rows = 0;
  std::vector<NumberColumn> numbers;  // columns whose every filled cell is a number
  std::optional<std::string> groupColumn;
  std::vector<GroupValue> groups;  // most rows first; ties in the order first seen
};

DatasetFigures figuresOf(const Dataset& dataset);

// A cell's trimmed text (a number cell in its JSON form; other kinds empty).
std::string cellTextOf(const Json& cell);
// The cell as a plain decimal number, if it is one.
std::optional<double> cellNumberOf(const Json& cell);

// "12,345.5": digit groups of three, at most two decimals, no trailing zeros.
std::string formatNumber(double value);

}  // namespace tavrel::sandbox
