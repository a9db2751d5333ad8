#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel {

// A row as read: its cells by column (gaps hold empty texts).
struct SheetRow {
  std::uint32_t number = 0;  // 1-based; 0 when the row has no number and follows the previous one
  std::vector<std::string> cells;
};

// 0-based, inclusive.
struct MergedRange {
  std::uint32_t firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
};

// The rows of the sheet's used range: rows placed by number (the blank rows between them kept,
// as rows without cells), merged ranges keeping their text in their first cell only, empty
// cells at the end of a row dropped, and the empty rows before and after and the empty columns
// before the used range left out.
std::vector<std::vector<std::string>> assembleSheet(std::vector<SheetRow> rows,
                                                    const std::vector<MergedRange>& merges);

}  // namespace tavrel
