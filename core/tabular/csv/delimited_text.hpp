#pragma once
#include <string_view>

#include "core/tabular/csv/cell_table.hpp"

namespace tavrel::tabular {

// The delimiter of a CSV text, chosen from its first non-blank line: the most frequent of
// comma, tab, semicolon and vertical bar, ties to the earlier one, comma when none occurs.
char detectDelimiter(std::string_view text);

// Splits the text into rows of fields. Double quotes open a quoted stretch anywhere in a field
// ("" inside one is a literal quote; an unclosed one runs to the end), carriage returns outside
// quotes are dropped, and rows whose fields are all blank are removed. Never fails on content;
// texts of 2 GiB or more throw std::length_error. The table refers to `text`.
CellTable parseDelimitedText(std::string_view text, char delimiter = ',');

}  // namespace tavrel::tabular
