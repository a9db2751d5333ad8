/*
 * Turns a stream of worksheet XML events into the text each cell shows. Flags record whether the
 * parser is inside a row, a cell, its value or its inline string, and text is collected
 * accordingly. startCell resets the per-cell state and reads the attributes, and endCell renders
 * the collected value through the cell's number format, charges the budget and stores the result.
 * Merged ranges are gathered separately. Malformed references and row numbers fail the read, while
 * a value that is not a number is shown as written.
 */
#include "core/tabular/workbook/xlsx_sheet.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/tabular/workbook/builtin_formats.hpp"
#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/workbook_limits.hpp"
#include "core/tabular/workbook/xlsx_styles.hpp"

namespace tavrel::tabular {

namespace {

namespace limits = workbook_limits;

[[noreturn]] void unreadable() {
  failWorkbook(workbook_messages::kUnreadable);
}

struct CellReference {
  std::uint32_t column = 0;  // 0-based
  std::uint32_t row = 0;     // 1-based; 0 when the reference has none
};

// The column of "C5" (2), "$C$5" alike; `end` is left where the row begins.
std::uint32_t columnOf(std::string_view text, std::size_t& end) {
  // Letters are base-26 digits from 1 to 26: "AB7" gives 1, then 1 * 26 + 2 = 28, so it returns 27
  // with `end` at 2. Checking the limit after each letter keeps a long run of letters from
  // overflowing.
  std::size_t i = 0;
  if (i < text.size() && text[i] == '$') ++i;
  std::uint32_t column = 0;
  const std::size_t lettersStart = i;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    column = column * 26 + static_cast<std::uint32_t>(c - 'A' + 1);
    if (column > limits::kMaxColumns) unreadable();
  }
  if (i == lettersStart) unreadable();
  end = i;
  return column - 1;
}

// "C5" → column 2, row 5.
CellReference parseReference(std::string_view text) {
  CellReference reference;
  std::size_t i = 0;
  reference.column = columnOf(text, i);
  if (i < text.size() && text[i] == '$') ++i;
  // A reference of letters alone is accepted here with row 0; addMerge rejects it.
  if (i < text.size()) {
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), reference.row);
    if (ec != std::errc() || end != text.data() + text.size() || reference.row == 0 ||
        reference.row > limits::kMaxRows)
      unreadable();
  }
  return reference;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() &&
         (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

bool parseNumber(std::string_view text, double& value) {
  text = trimmed(text);
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "12x" is no number; isfinite also turns away "inf" and
  // "nan", which from_chars accepts.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(value);
}

}  // namespace

void SheetHandler::onStart(const char* name, const char** attributes) {
  const auto local = localName(name);
  // Inside a cell only its value or inline string matters; other children, such as a formula, set
  // no flag, so onText drops their text.
  if (inCell_) {
    if (inInline_) return inline_.start(local);
    if (local == "v") {
      inValue_ = true;
    } else if (local == "is") {
      inline_ = StringItemText();
      inInline_ = true;
    }
    return;
  }
  if (local == "c" && inRow_) return startCell(attributes);
  if (local == "row") {
    inRow_ = true;
    // Cells without a reference are counted from the left edge of each row.
    nextColumn_ = 0;
    budget_.charge(1, 0);  // an empty row costs memory too
    // Stays 0 when the row carries no number of its own; an explicit 0 is rejected.
    std::uint32_t rowNumber = 0;
    if (const char* number = attributeValue(attributes, "r")) {
      const std::string_view text = trimmed(number);
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), rowNumber);
      if (ec != std::errc() || end != text.data() + text.size() || rowNumber == 0 ||
          rowNumber > limits::kMaxRows)
        unreadable();
    }
    cells_.startRow(rowNumber);
    return;
  }
  if (local == "mergeCell") {
    if (const char* reference = attributeValue(attributes, "ref")) addMerge(reference);
  }
}

void SheetHandler::onEnd(const char* name) {
  const auto local = localName(name);
  if (inCell_) {
    // Checked before the inline state, so the end of a cell closes whatever was still open in it.
    if (local == "c") return endCell();
    if (inInline_) {
      if (local == "is")
        inInline_ = false;
      else
        inline_.end(local);
    } else if (local == "v") {
      inValue_ = false;
    }
    return;
  }
  if (local == "row") inRow_ = false;
}

// One value may arrive in several pieces, so text is appended; startCell clears it.
void SheetHandler::onText(std::string_view text) {
  if (inValue_)
    value_ += text;
  else if (inInline_)
    inline_.text(text);
}

void SheetHandler::startCell(const char** attributes) {
  inCell_ = true;
  value_.clear();
  type_ = CellType::kNumber;
  style_ = 0;
  // A cell without "r" follows the one before it: after "C5" the next is column 3.
  column_ = nextColumn_;
  for (const char** a = attributes; *a != nullptr; a += 2) {
    const std::string_view attribute = localName(a[0]);
    const char* value = a[1];
    if (attribute == "r") {
      std::size_t lettersEnd = 0;  // the row number is the row element's
      column_ = columnOf(value, lettersEnd);
    } else if (attribute == "s") {
      // from_chars leaves its target unchanged when it finds no number, so the style stays 0.
      std::from_chars(value, value + std::strlen(value), style_);
    } else if (attribute == "t") {
      const std::string_view type = value;
      if (type == "s")
        type_ = CellType::kShared;
      else if (type == "inlineStr")
        type_ = CellType::kInline;
      else if (type == "str")
        type_ = CellType::kFormulaText;
      else if (type == "b")
        type_ = CellType::kBoolean;
      else if (type == "e")
        type_ = CellType::kError;
      else if (type == "d")
        type_ = CellType::kDate;
    }
  }
  // columnOf keeps within the limit itself; this catches an implied column that runs past the last
  // one.
  if (column_ >= limits::kMaxColumns) unreadable();
  nextColumn_ = column_ + 1;
}

void SheetHandler::endCell() {
  inCell_ = inValue_ = inInline_ = false;
  // Both results are reset because renderCell may return without setting either, which means an
  // empty cell.
  shown_.clear();
  sharedShown_.reset();
  renderCell();
  const std::size_t length = sharedShown_ ? sharedShown_->length : shown_.size();
  // A cell that shows nothing is not stored and costs no budget.
  if (length == 0) return;
  const std::size_t width = cells_.width();
  // Only columns beyond the current width are charged: at width 3, a cell in column 5 adds 5 + 1 -
  // 3 = 3, the skipped ones included, and one in column 1 adds none.
  budget_.charge(column_ >= width ? column_ + 1 - width : 0, length);
  if (sharedShown_)
    cells_.setShared(column_, sharedShown_->offset, sharedShown_->length);
  else
    cells_.setText(column_, shown_);
}

void SheetHandler::renderCell() {
  const NumberFormat& format = context_.styles.formatOf(style_);
  switch (type_) {
    case CellType::kShared: {
      const std::string_view text = trimmed(value_);
      if (text.empty()) return;
      std::size_t index = 0;
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
      // The index is checked here because SharedStrings does no bounds check of its own.
      if (ec != std::errc() || end != text.data() + text.size() || index >= context_.sharedStrings.size())
        unreadable();
      // Pointing at the shared text avoids a copy; any other format has to build a new string.
      if (format.showsTextUnchanged()) {
        sharedShown_ = context_.sharedStrings.span(index);
        return;
      }
      return format.appendText(context_.sharedStrings.item(index), shown_);
    }
    case CellType::kInline:
      return format.appendText(inline_.take(), shown_);
    case CellType::kFormulaText:
      return format.appendText(decodeEscapedCharacters(value_), shown_);
    case CellType::kBoolean: {
      const std::string_view text = trimmed(value_);
      // Anything other than the four known spellings is shown as written, only trimmed.
      shown_ = text == "1" || text == "true" ? "TRUE" : text == "0" || text == "false" ? "FALSE" : text;
      return;
    }
    case CellType::kError:
      shown_ = trimmed(value_);
      return;
    case CellType::kDate: {
      // A text that yields no serial is shown as it stands.
      const auto serial = serialFromIsoText(trimmed(value_), context_.dates);
      if (!serial) {
        shown_ = value_;
        return;
      }
      // A date cell without a date format still shows as a date.
      const NumberFormat& shownAs = !format.isGeneral()              ? format
                                    : *serial != std::floor(*serial) ? defaultDateTimeFormat()
                                                                     : defaultDateFormat();
      // With a General format, a serial of 45000.5 has a fraction and shows date and time, while
      // 45000 shows the date alone.
      return shownAs.appendNumber(*serial, context_.dates, shown_);
    }
    case CellType::kNumber: {
      if (value_.empty()) return;
      double number = 0;
      // Covers numbers too large for a double as well, which are shown as written.
      if (!parseNumber(value_, number)) {
        shown_ = value_;
        return;
      }
      return format.appendNumber(number, context_.dates, shown_);
    }
  }
}

void SheetHandler::addMerge(const char* reference) {
  const std::string_view text = reference;
  const auto colon = text.find(':');
  // Without a colon, substr takes the whole text, and the range is that single cell.
  const CellReference first = parseReference(text.substr(0, colon));
  const CellReference last = colon == std::string_view::npos ? first : parseReference(text.substr(colon + 1));
  if (first.row == 0 || last.row == 0) unreadable();
  if (merges_.size() >= limits::kMaxMergedRanges) failWorkbook(workbook_messages::kTooLarge);
  // Corners may come in either order, and rows become 0-based: "C5:A2" gives rows 1 to 4 and
  // columns 0 to 2.
  merges_.push_back({std::min(first.row, last.row) - 1, std::min(first.column, last.column),
                     std::max(first.row, last.row) - 1, std::max(first.column, last.column)});
}

SheetCells SheetHandler::takeCells() {
  // Flushed before the cells leave, so the budget share is settled by then. The cells are moved
  // out, so this works once; merges() stays valid afterwards.
  budget_.flush();
  return std::move(cells_);
}

}  // namespace tavrel::tabular
