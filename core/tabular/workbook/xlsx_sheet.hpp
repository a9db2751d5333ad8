#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tabular/workbook/cell_budget.hpp"
#include "core/tabular/workbook/serial_date.hpp"
#include "core/tabular/workbook/sheet_cells.hpp"
#include "core/tabular/workbook/sheet_grid.hpp"
#include "core/tabular/workbook/xlsx_shared_strings.hpp"
#include "core/tabular/workbook/xlsx_string_item.hpp"
#include "core/tabular/workbook/xml_stream.hpp"

namespace tavrel::tabular {

class CellStyles;

// What the cells of a sheet refer to.
struct SheetContext {
  const SharedStrings& sharedStrings;
  const CellStyles& styles;
  DateSystem dates;
};

// Reads worksheet XML (the whole part, or a run of its <row> elements) into the cells' display
// texts and the merged ranges, without holding the XML.
class SheetHandler final : public XmlHandler {
 public:
  SheetHandler(const SheetContext& context, CellBudget& budget)
      : context_(context), budget_(budget), cells_(context.sharedStrings.text()->size()) {}

  void onStart(const char* name, const char** attributes) override;
  void onEnd(const char* name) override;
  void onText(std::string_view text) override;

  // Call once the XML is through.
  SheetCells takeCells();
  const std::vector<MergedRange>& merges() const { return merges_; }

 private:
  enum class CellType : std::uint8_t { kNumber, kShared, kInline, kFormulaText, kBoolean, kError, kDate };

  void startCell(const char** attributes);
  void endCell();
  // Renders the cell into shown_, or points sharedShown_ at the shared string it shows as it is.
  void renderCell();
  void addMerge(const char* reference);

  const SheetContext& context_;
  CellBudgetShare budget_;
  SheetCells cells_;
  std::vector<MergedRange> merges_;
  bool inRow_ = false;
  bool inCell_ = false;
  bool inValue_ = false;
  bool inInline_ = false;
  std::uint32_t nextColumn_ = 0;
  std::uint32_t column_ = 0;
  std::size_t style_ = 0;
  CellType type_ = CellType::kNumber;
  std::string value_;
  std::string shown_;
  std::optional<SharedStrings::Item> sharedShown_;
  StringItemText inline_;
};

}  // namespace tavrel::tabular
