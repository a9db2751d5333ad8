/*
 * Turns the records of one worksheet into display texts and merged ranges. readXlsSheet checks the
 * opening BOF and runs a SheetReader, whose loop hands the sheet's own records to a handler by
 * type. Numbers and formatted strings are rendered into shown_ and stored through text(), while a
 * shared string whose format leaves it unchanged is stored as a span. Both ways go through
 * place(), which must run before the cell is set because it starts the row and charges the budget.
 * A formula with a string result spans two records, linked by pendingString_.
 */
#include "core/tabular/workbook/xls_sheet.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <utility>

#include "core/base/work_stopped.hpp"
#include "core/tabular/workbook/biff_records.hpp"
#include "core/tabular/workbook/cell_budget.hpp"
#include "core/tabular/workbook/number_format.hpp"
#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/workbook_limits.hpp"

namespace tavrel::tabular {

namespace {

namespace record {
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kSharedStringCell = 0x00FD;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kFormulaString = 0x0207;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kRichLabel = 0x00D6;
constexpr std::uint16_t kMergedCells = 0x00E5;
}  // namespace record

constexpr std::uint16_t kWorksheetSubstream = 0x0010;
constexpr std::size_t kStopCheckRecords = 4096;
constexpr std::size_t kCellHeaderBytes = 6;  // row, column, style
constexpr std::size_t kRkBytes = 6;          // style, value
constexpr std::size_t kRangeBytes = 8;

[[noreturn]] void unreadable() {
  failWorkbook(workbook_messages::kUnreadable);
}

// A number packed in 30 bits: an integer or the top of a double, possibly in hundredths.
double rkValue(std::uint32_t rk) {
  // Bit 1 picks the integer form, whose signed shift keeps negatives; otherwise the upper 30 bits
  // become the top of a double with zeros below, so 0x3FF00000 gives 1.0.
  const double value = rk & 0x02 ? static_cast<double>(static_cast<std::int32_t>(rk) >> 2)
                                 : std::bit_cast<double>(std::uint64_t{rk & 0xFFFFFFFC} << 32);
  // Bit 0 asks for hundredths: 403 is 100 shifted left by 2 with both flags set, and gives 1.0.
  return rk & 0x01 ? value / 100 : value;
}

std::string_view errorText(std::uint8_t code) {
  switch (code) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    case 0x2B:
      return "#GETTING_DATA";
    // Takes in 0x2A, the code of #N/A itself, as well as unknown codes.
    default:
      return "#N/A";
  }
}

class SheetReader {
 public:
  // The size of the shared text is where the sheet's own offsets begin, so cells_ must be built
  // from the same strings that sharedString() takes its spans from.
  SheetReader(const XlsWorkbook& workbook, CellBudget& budget)
      : workbook_(workbook), budget_(budget), cells_(workbook.strings.text()->size()) {}

  void read(BiffRecords& records, const std::stop_token& stop) {
    std::size_t read = 0;
    int depth = 0;  // substreams (charts) inside the sheet
    for (auto next = records.next(); next; next = records.next()) {
      if (++read % kStopCheckRecords == 0) throwIfStopped(stop);
      if (next->type == record::kBof) {
        ++depth;
      } else if (next->type == record::kEof) {
        // The sheet's own BOF is already consumed, so an EOF at depth 0 ends the sheet and one at
        // depth 1 only closes an inner substream. If the records run out first, the cells read so
        // far are kept.
        if (depth-- == 0) return;
      } else if (depth == 0) {
        readRecord(*next, records);
      }
    }
  }

  XlsSheet take() {
    budget_.flush();
    return {std::move(cells_), std::move(merges_)};
  }

 private:
  void readRecord(const BiffRecord& record, BiffRecords& records) {
    const std::string_view body = record.body;
    switch (record.type) {
      case record::kSharedStringCell:
        return sharedString(cell(body), biffU32(body, 6));
      case record::kNumber:
        return number(cell(body), biffDouble(body, 6));
      case record::kRk:
        return number(cell(body), rkValue(biffU32(body, 6)));
      case record::kMulRk:
        return mulRk(body);
      case record::kFormula:
        return formula(cell(body), body);
      case record::kFormulaString:
        return formulaString(body, records);
      case record::kBoolErr: {
        const Cell at = cell(body);
        // Byte 7 tells an error from a boolean, and byte 6 holds the error code or the truth
        // value.
        return text(at, biffU8(body, 7) ? errorText(biffU8(body, 6)) : biffU8(body, 6) ? "TRUE" : "FALSE");
      }
      case record::kLabel:
      case record::kRichLabel: {
        const Cell at = cell(body);
        std::size_t offset = kCellHeaderBytes;
        return formatted(at, workbook_.biff8 ? biffString(body, offset) : byteText(body, offset));
      }
      case record::kMergedCells:
        return mergedCells(body);
      default:
        return;
    }
  }

  struct Cell {
    std::uint32_t row, column;
    std::uint16_t style;
  };

  static Cell cell(std::string_view body) { return {biffU16(body, 0), biffU16(body, 2), biffU16(body, 4)}; }

  void mulRk(std::string_view body) {
    // row, first column, (style, value) for each column, last column
    if (body.size() < kCellHeaderBytes + 4) unreadable();
    const std::uint32_t first = biffU16(body, 2), last = biffU16(body, body.size() - 2);
    // The size must match the column span exactly: columns 2 to 4 need 6 + 6 * 3 = 24 bytes. This
    // keeps each read below inside the body.
    if (last < first || body.size() != 6 + kRkBytes * (std::size_t{last} - first + 1)) unreadable();
    const std::uint32_t row = biffU16(body, 0);
    for (std::uint32_t column = first; column <= last; ++column) {
      const std::size_t at = 4 + kRkBytes * (column - first);
      number({row, column, biffU16(body, at)}, rkValue(biffU32(body, at + 2)));
    }
  }

  // The stored result: a number, or in the byte that marks a non-number, a string (in the
  // STRING record that follows), a boolean, an error or an empty string.
  void formula(const Cell& at, std::string_view body) {
    // Dropped first, so that a STRING record after this formula cannot fill the cell of an earlier
    // one.
    pendingString_.reset();
    if (biffU16(body, 12) != 0xFFFF) return number(at, biffDouble(body, 6));
    switch (biffU8(body, 6)) {
      case 0:
        pendingString_ = at;
        return;
      case 1:
        return text(at, biffU8(body, 8) ? "TRUE" : "FALSE");
      case 2:
        return text(at, errorText(biffU8(body, 8)));
      default:
        return;
    }
  }

  void formulaString(std::string_view body, BiffRecords& records) {
    if (!pendingString_) return;
    // Taking the cell out lets one formula use one string; a second STRING record in a row is
    // ignored.
    const Cell at = *std::exchange(pendingString_, std::nullopt);
    if (!workbook_.biff8) return formatted(at, byteText(body, 0));
    ContinuedRecord string(body, records);
    std::string value;
    string.appendString(value, false);
    formatted(at, value);
  }

  // A BIFF5 text: a 16-bit count of bytes in the workbook's code page.
  std::string byteText(std::string_view body, std::size_t at) const {
    std::string text;
    workbook_.byteText.append(biffByteString(body, at, 2), text);
    return text;
  }

  void sharedString(const Cell& at, std::uint32_t index) {
    const SharedStrings& strings = workbook_.strings;
    if (index >= strings.size()) unreadable();
    const NumberFormat& format = workbook_.styles.formatOf(at.style);
    if (!format.showsTextUnchanged()) return formatted(at, strings.item(index));
    const SharedStrings::Item item = strings.span(index);
    // An empty string leaves no cell and starts no row, as text() does for an empty display text.
    if (item.length == 0) return;
    place(at, item.length);
    cells_.setShared(at.column, item.offset, item.length);
  }

  void number(const Cell& at, double value) {
    shown_.clear();
    workbook_.styles.formatOf(at.style).appendNumber(value, workbook_.dates, shown_);
    text(at, shown_);
  }

  void formatted(const Cell& at, std::string_view value) {
    shown_.clear();
    workbook_.styles.formatOf(at.style).appendText(value, shown_);
    text(at, shown_);
  }

  void text(const Cell& at, std::string_view shown) {
    if (shown.empty()) return;
    place(at, shown.size());
    cells_.setText(at.column, shown);
  }

  // Starts the cell's row unless it is the one being read, and charges the cells up to it.
  void place(const Cell& at, std::size_t length) {
    if (at.column >= workbook_limits::kMaxColumns) unreadable();
    // row_ starts at 0, which is also a real row, so the first cell is told by the empty row list.
    // A row that comes back after another is started again, and assembleSheet later merges the
    // two.
    if (cells_.rows().empty() || row_ != at.row) {
      budget_.charge(1, 0);
      cells_.startRow(at.row + 1);
      row_ = at.row;
    }
    const std::size_t width = cells_.width();
    // Gaps count too: with 2 cells in the row, column 5 charges 5 + 1 - 2 = 4 cells. A cell set
    // again charges no new cells but does charge its text once more.
    budget_.charge(at.column >= width ? at.column + 1 - width : 0, length);
  }

  void mergedCells(std::string_view body) {
    const std::uint16_t count = biffU16(body, 0);
    // Checked for the whole list before any range is read: 3 ranges need 2 + 3 * 8 = 26 bytes.
    if (body.size() < 2 + kRangeBytes * std::size_t{count}) unreadable();
    for (std::size_t at = 2; at < 2 + kRangeBytes * std::size_t{count}; at += kRangeBytes) {
      if (merges_.size() >= workbook_limits::kMaxMergedRanges) failWorkbook(workbook_messages::kTooLarge);
      const std::uint32_t firstRow = biffU16(body, at), lastRow = biffU16(body, at + 2);
      const std::uint32_t firstColumn = biffU16(body, at + 4), lastColumn = biffU16(body, at + 6);
      // The record stores both rows before both columns, unlike MergedRange. Ordering each pair
      // matters because clearMergedCells clears nothing for a reversed range.
      merges_.push_back({std::min(firstRow, lastRow), std::min(firstColumn, lastColumn),
                         std::max(firstRow, lastRow), std::max(firstColumn, lastColumn)});
    }
  }

  const XlsWorkbook& workbook_;
  CellBudgetShare budget_;
  SheetCells cells_;
  std::vector<MergedRange> merges_;
  std::uint32_t row_ = 0;
  std::optional<Cell> pendingString_;
  std::string shown_;
};

}  // namespace

XlsSheet readXlsSheet(std::string_view stream, std::size_t offset, const XlsWorkbook& workbook,
                      const std::stop_token& stop) {
  BiffRecords records(stream, offset);
  const auto bof = records.next();
  if (!bof || bof->type != record::kBof || biffU16(bof->body, 2) != kWorksheetSubstream) unreadable();
  CellBudget budget;
  SheetReader reader(workbook, budget);
  reader.read(records, stop);
  return reader.take();
}

}  // namespace tavrel::tabular
