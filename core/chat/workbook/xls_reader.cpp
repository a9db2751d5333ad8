/*
 * Reads the first worksheet of a BIFF workbook through FreeXL. The bytes are copied to an
 * in-memory file that FreeXL opens by path, then each cell's value is turned into text, charged to
 * a budget and stored in a numbered row. assembleSheet finally trims the rows to the used range. A
 * failure at any step leaves as an exception, and the file and the handle are released by their
 * owners.
 */
#include "core/chat/workbook/xls_reader.hpp"

#include <freexl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>

#include "core/chat/workbook/builtin_formats.hpp"
#include "core/chat/workbook/cell_budget.hpp"
#include "core/chat/workbook/general_format.hpp"
#include "core/chat/workbook/number_format.hpp"
#include "core/chat/workbook/sheet_grid.hpp"
#include "core/chat/workbook/workbook_failure.hpp"

namespace tavrel {

namespace {

// FreeXL reads only from a path: the bytes go to an anonymous in-memory file, never to disk.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes) : fd_(memfd_create("workbook.xls", MFD_CLOEXEC)) {
    if (fd_ < 0) failWorkbook(workbook_messages::kUnreadable);
    // write() may take fewer bytes than offered, so the loop goes on with the rest.
    while (!bytes.empty()) {
      const ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written <= 0) {
        // The destructor does not run when the constructor throws, so the descriptor is closed
        // here.
        close(fd_);
        failWorkbook(workbook_messages::kUnreadable);
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  // A copy would close the same descriptor twice.
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { close(fd_); }

  // Leads to the open descriptor, so the path works only while this object lives.
  std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
};

struct HandleCloser {
  void operator()(const void* handle) const { freexl_close(handle); }
};
using Handle = std::unique_ptr<const void, HandleCloser>;

// FreeXL opens an encrypted workbook "successfully" without a handle, or marks it obfuscated.
bool isPasswordProtected(const void* handle) {
  unsigned int password = 0;
  // The null test comes first, so FreeXL is not asked about a missing handle.
  return handle == nullptr || (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
                               password == FREEXL_BIFF_OBFUSCATED);
}

void appendCell(const FreeXL_CellValue& cell, std::string& out) {
  switch (cell.type) {
    case FREEXL_CELL_INT:
      out += std::to_string(cell.value.int_value);
      return;
    case FREEXL_CELL_DOUBLE:
      return appendGeneral(cell.value.double_value, out);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      if (cell.value.text_value != nullptr) out += cell.value.text_value;
      return;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
      if (cell.value.text_value == nullptr) return;
      const std::string_view text = cell.value.text_value;
      // The date arrives as text and is turned back into a serial number, which the default
      // formats can show; text that does not parse is shown as it stands.
      const auto serial = serialFromIsoText(text, DateSystem::k1900);
      if (!serial) {
        out += text;
        return;
      }
      const NumberFormat& format = cell.type == FREEXL_CELL_DATE   ? defaultDateFormat()
                                   : cell.type == FREEXL_CELL_TIME ? defaultTimeFormat()
                                                                   : defaultDateTimeFormat();
      return format.appendNumber(*serial, DateSystem::k1900, out);
    }
    // Other cell types add no text, which the caller treats as an empty cell.
    default:
      return;
  }
}

}  // namespace

std::vector<std::vector<std::string>> readXlsFirstSheet(std::string_view bytes) {
  const MemoryFile file(bytes);
  const void* raw = nullptr;
  const int status = freexl_open(file.path().c_str(), &raw);
  // Takes ownership before the status is checked, so the throws below still close the handle.
  // Declared after the file, it is also closed before the file goes away.
  const Handle handle(raw);
  if (status != FREEXL_OK) failWorkbook(workbook_messages::kUnreadable);
  if (isPasswordProtected(raw)) failWorkbook(workbook_messages::kPasswordProtected);
  unsigned int sheets = 0;
  unsigned int rowCount = 0;
  unsigned short columnCount = 0;
  // The order matters: the dimensions are those of the worksheet selected just before.
  if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
      freexl_select_active_worksheet(raw, 0) != FREEXL_OK ||
      freexl_worksheet_dimensions(raw, &rowCount, &columnCount) != FREEXL_OK)
    failWorkbook(workbook_messages::kUnreadable);

  CellBudget budget;
  CellBudgetShare share(budget);
  std::vector<SheetRow> rows;
  rows.reserve(rowCount);
  std::string shown;
  for (unsigned int r = 0; r < rowCount; ++r) {
    SheetRow& row = rows.emplace_back();
    // Numbered explicitly, so a row without any text still holds its place among the others.
    row.number = r + 1;
    for (unsigned short c = 0; c < columnCount; ++c) {
      FreeXL_CellValue cell;
      if (freexl_get_cell_value(raw, r, c, &cell) != FREEXL_OK) failWorkbook(workbook_messages::kUnreadable);
      shown.clear();
      appendCell(cell, shown);
      if (shown.empty()) continue;
      // Charges the cells the resize below adds, gaps included: with 2 cells stored and a text at
      // c = 4, that is 5 - 2 = 3. The min keeps the subtraction from going below zero.
      share.charge(c + 1 - std::min<std::size_t>(row.cells.size(), c + 1u), shown.size());
      row.cells.resize(c + 1u);
      row.cells[c] = shown;
    }
  }
  share.flush();
  // No merged ranges are passed, so texts stay in the cells where they were read.
  return assembleSheet(std::move(rows), {});
}

}  // namespace tavrel
