#pragma once
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string_view>

#include "core/tabular/workbook/code_page_text.hpp"
#include "core/tabular/workbook/serial_date.hpp"
#include "core/tabular/workbook/xlsx_shared_strings.hpp"
#include "core/tabular/workbook/xlsx_styles.hpp"

namespace tavrel::tabular {

// What the cells of a workbook's sheets refer to, read from the records before its sheets (the
// workbook globals): BIFF8 (Excel 97 to 2003), or BIFF5 (Excel 5 and 95, whose texts are
// bytes in the workbook's code page and which has no shared strings).
struct XlsWorkbook {
  bool biff8 = true;
  CodePageText byteText;
  SharedStrings strings;
  CellStyles styles;
  DateSystem dates = DateSystem::k1900;
  // Where the first worksheet's records begin in the stream; nothing when there is no worksheet.
  std::optional<std::uint32_t> firstSheet;
};

// Throws WorkbookError (password-protected, neither BIFF8 nor BIFF5, broken records), or
// WorkStopped.
XlsWorkbook readXlsWorkbook(std::string_view stream, const std::stop_token& stop);

}  // namespace tavrel::tabular
