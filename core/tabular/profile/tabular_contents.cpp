#include "core/tabular/profile/tabular_contents.hpp"

#include <unordered_map>
#include <utility>

#include "core/base/utf8_text.hpp"
#include "core/tabular/csv/delimited_text.hpp"
#include "core/tabular/profile/spreadsheet_names.hpp"
#include "core/tabular/workbook/workbook_reader.hpp"

namespace tavrel::tabular {

namespace {

constexpr std::size_t kMaxColumns = 16384;  // the widest sheet a spreadsheet program makes
// The profile visits every row under every header. A text file of the staging limit reaches
// this many only with rows far shorter than its header (a few kilobytes of header and a
// short line per row would otherwise stand for billions of cells); the workbook reader keeps
// a sheet's used range to a quarter of it.
constexpr std::size_t kMaxProfiledCells = 64u << 20;
constexpr std::string_view kTooLarge = "This file is too large to read.";

TabularContents readWorkbook(std::string_view fileName, std::string_view bytes, std::stop_token stop) {
  try {
    WorkbookSheet sheet = readWorkbookFirstSheet(bytes, fileName, std::move(stop));
    return TabularContents(std::move(sheet.cells), std::move(sheet.sharedText));
  } catch (const WorkbookError& error) {
    throw TabularReadError(error.what());
  }
}

// `bytes` is the text of `source`.
TabularContents readDelimitedText(std::string_view bytes, std::shared_ptr<const std::string> source) {
  // Valid UTF-8 is read in place from the shared bytes; only a damaged file is copied.
  std::string_view text = dropByteOrderMark(bytes);
  if (!isValidUtf8(text)) {
    auto repaired = std::make_shared<const std::string>(toValidUtf8(text));
    text = *repaired;
    source = std::move(repaired);
  }
  return TabularContents(parseDelimitedText(text, detectDelimiter(text)), std::move(source));
}

}  // namespace

TabularContents::TabularContents(CellTable rows, std::shared_ptr<const std::string> source)
    : source_(std::move(source)), rows_(std::move(rows)) {
  if (rows_.rowCount() == 0) return;
  const std::size_t count = rows_.fieldCount(0);
  // Every column gets a profile: a header row of millions of cells (a small file can hold one)
  // would exhaust memory, so files wider than any spreadsheet are refused.
  if (count > kMaxColumns) throw TabularReadError("This file has too many columns to read.");
  if (rowCount() * count > kMaxProfiledCells) throw TabularReadError(std::string(kTooLarge));
  headers_.reserve(count);
  std::unordered_map<std::string_view, std::size_t> rightmost;
  for (std::size_t column = 0; column < count; ++column) {
    const std::string_view text = rows_.field(0, column);
    headers_.push_back(text.empty() ? "column_" + std::to_string(column + 1) : std::string(text));
  }
  for (std::size_t column = 0; column < count; ++column) rightmost[headers_[column]] = column;
  columnOf_.reserve(count);
  for (const auto& header : headers_) columnOf_.push_back(rightmost[header]);
}

std::optional<std::size_t> TabularContents::findHeader(std::string_view header) const {
  for (std::size_t index = 0; index < headers_.size(); ++index)
    if (headers_[index] == header) return index;
  return std::nullopt;
}

nlohmann::ordered_json TabularContents::record(std::size_t row) const {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (std::size_t header = 0; header < headers_.size(); ++header)
    object[headers_[header]] = cell(row, header);
  return object;
}

// A text file of the staging limit parses in a few tens of milliseconds, so only a workbook
// looks at the stop while it is read.
TabularContents readTabularFile(std::string_view fileName, std::shared_ptr<const std::string> bytes,
                                std::stop_token stop) {
  const std::string_view text = bytes ? std::string_view(*bytes) : std::string_view();
  try {
    return isWorkbookName(fileName) ? readWorkbook(fileName, text, std::move(stop))
                                    : readDelimitedText(text, std::move(bytes));
  } catch (const std::length_error&) {
    throw TabularReadError(std::string(kTooLarge));
  }
}

}  // namespace tavrel::tabular
