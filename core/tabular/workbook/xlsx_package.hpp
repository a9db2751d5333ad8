#pragma once
#include <string>
#include <string_view>

#include "core/tabular/workbook/serial_date.hpp"

namespace tavrel::tabular {

class ZipArchive;

// Where the parts of a workbook package are, found through its relationships.
struct WorkbookParts {
  std::string firstSheet;     // the first worksheet in the workbook's sheet order
  std::string sharedStrings;  // empty when the workbook has none
  std::string styles;         // likewise
  DateSystem dates = DateSystem::k1900;
};

WorkbookParts locateWorkbookParts(ZipArchive& zip);

}  // namespace tavrel::tabular
