/*
 * Classifies files by name extension alone, without opening them; .csv counts as a spreadsheet but
 * not a workbook.
 */
#include "core/tabular/profile/spreadsheet_names.hpp"

#include "core/base/file_names.hpp"

namespace tavrel::tabular {

bool isSpreadsheetName(std::string_view fileName) {
  return hasExtension(fileName, {".csv", ".xlsx", ".xls"});
}

bool isWorkbookName(std::string_view fileName) {
  return hasExtension(fileName, {".xlsx", ".xls"});
}

}  // namespace tavrel::tabular
