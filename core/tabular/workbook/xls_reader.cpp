#include "core/tabular/workbook/xls_reader.hpp"

#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "core/base/work_stopped.hpp"
#include "core/tabular/workbook/builtin_formats.hpp"
#include "core/tabular/workbook/cell_budget.hpp"
#include "core/tabular/workbook/general_format.hpp"
#include "core/tabular/workbook/number_format.hpp"
#include "core/tabular/workbook/sheet_cells.hpp"
#include "core/tabular/workbook/sheet_grid.hpp"
#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/workbook_limits.hpp"

namespace tavrel::tabular {

namespace {

// FreeXL reads past its buffers on crafted files, so it runs in a child process that sends the
// cell texts back through a pipe: a child that crashes, hangs or talks nonsense costs the user
// only "Could not read this file".
constexpr auto kChildTimeLimit = std::chrono::seconds(60);
constexpr std::size_t kChildBufferBytes = 64 * 1024;

// The child's first byte.
enum class Outcome : std::uint8_t { kRead, kUnreadable, kPasswordProtected, kTooLarge };
// After a kRead, cells follow as (row u32, column u32, length u32, bytes), in row and column
// order, closed by a row of kEndOfCells.
constexpr std::uint32_t kEndOfCells = 0xFFFFFFFF;

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

// The bytes as an anonymous in-memory file (FreeXL reads only from a path); never on disk.
Descriptor memoryFileOf(std::string_view bytes) {
  Descriptor file(memfd_create("workbook.xls", MFD_CLOEXEC));
  if (file.get() < 0) failWorkbook(workbook_messages::kUnreadable);
  while (!bytes.empty()) {
    const ssize_t written = write(file.get(), bytes.data(), bytes.size());
    if (written <= 0) failWorkbook(workbook_messages::kUnreadable);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return file;
}

struct HandleCloser {
  void operator()(const void* handle) const { freexl_close(handle); }
};
using Handle = std::unique_ptr<const void, HandleCloser>;

// FreeXL opens an encrypted workbook "successfully" without a handle, or marks it obfuscated.
bool isPasswordProtected(const void* handle) {
  unsigned int password = 0;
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
    default:
      return;
  }
}

class ChildWriter {
 public:
  explicit ChildWriter(int fd) : fd_(fd) {}

  void byte(Outcome outcome) { buffer_ += static_cast<char>(outcome); }
  void number(std::uint32_t value) { buffer_.append(reinterpret_cast<const char*>(&value), sizeof value); }
  void text(std::string_view text) {
    number(static_cast<std::uint32_t>(text.size()));
    buffer_ += text;
    if (buffer_.size() >= kChildBufferBytes) flush();
  }
  void flush() {
    for (std::string_view rest = buffer_; !rest.empty();) {
      const ssize_t written = write(fd_, rest.data(), rest.size());
      if (written <= 0) _exit(1);
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
    buffer_.clear();
  }

 private:
  int fd_;
  std::string buffer_;
};

// In the child: the whole first sheet, then the end mark.
void sendSheet(const std::string& path, ChildWriter& out) {
  const void* raw = nullptr;
  const int status = freexl_open(path.c_str(), &raw);
  const Handle handle(raw);
  if (status != FREEXL_OK) return out.byte(Outcome::kUnreadable);
  if (isPasswordProtected(raw)) return out.byte(Outcome::kPasswordProtected);
  unsigned int sheets = 0, rowCount = 0;
  unsigned short columnCount = 0;
  if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
      freexl_select_active_worksheet(raw, 0) != FREEXL_OK ||
      freexl_worksheet_dimensions(raw, &rowCount, &columnCount) != FREEXL_OK)
    return out.byte(Outcome::kUnreadable);
  // The walk below visits every cell of the used range, empty or not; FreeXL itself opens no
  // sheet of more than 65536 × 256 cells (the workbook limit), which it gives without a handle.
  if (rowCount > workbook_limits::kMaxRows) return out.byte(Outcome::kTooLarge);
  out.byte(Outcome::kRead);
  std::string shown;
  for (unsigned int r = 0; r < rowCount; ++r) {
    for (unsigned short c = 0; c < columnCount; ++c) {
      FreeXL_CellValue cell;
      if (freexl_get_cell_value(raw, r, c, &cell) != FREEXL_OK) _exit(1);
      shown.clear();
      appendCell(cell, shown);
      if (shown.empty()) continue;
      out.number(r);
      out.number(c);
      out.text(shown);
    }
  }
  out.number(kEndOfCells);
}

struct KillChild {
  pid_t child;
  void operator()() const { kill(child, SIGKILL); }
};

// The parent's end of the pipe, read with a deadline. A stop kills the child, which ends the
// read at once.
class ChildReader {
 public:
  ChildReader(Descriptor pipe, pid_t child, std::stop_token stop)
      : pipe_(std::move(pipe)),
        child_(child),
        deadline_(std::chrono::steady_clock::now() + kChildTimeLimit),
        stop_(std::move(stop)) {
    killOnStop_.emplace(stop_, KillChild{child});
  }
  ChildReader(const ChildReader&) = delete;
  ChildReader& operator=(const ChildReader&) = delete;
  ~ChildReader() {
    killOnStop_.reset();  // before the child is reaped, so that its number is never reused meanwhile
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }

  void read(char* into, std::size_t size) {
    while (size > 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
      pollfd ready{pipe_.get(), POLLIN, 0};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) fail();
      const ssize_t got = ::read(pipe_.get(), into, size);
      if (got <= 0) fail();  // the child died, or was killed by a stop
      into += got;
      size -= static_cast<std::size_t>(got);
    }
  }
  std::uint32_t number() {
    std::uint32_t value = 0;
    read(reinterpret_cast<char*>(&value), sizeof value);
    return value;
  }
  // Whether the child ended well, once everything has come.
  bool endedWell() {
    killOnStop_.reset();
    int status = 0;
    const bool waited = waitpid(std::exchange(child_, -1), &status, 0) > 0;
    return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  [[noreturn]] void fail() const {
    throwIfStopped(stop_);
    failWorkbook(workbook_messages::kUnreadable);
  }

  Descriptor pipe_;
  pid_t child_;
  std::chrono::steady_clock::time_point deadline_;
  std::stop_token stop_;
  std::optional<std::stop_callback<KillChild>> killOnStop_;
};

SheetCells receiveSheet(ChildReader& child) {
  Outcome outcome = Outcome::kUnreadable;
  child.read(reinterpret_cast<char*>(&outcome), 1);
  switch (outcome) {
    case Outcome::kRead:
      break;
    case Outcome::kPasswordProtected:
      failWorkbook(workbook_messages::kPasswordProtected);
    case Outcome::kTooLarge:
      failWorkbook(workbook_messages::kTooLarge);
    default:
      failWorkbook(workbook_messages::kUnreadable);
  }
  CellBudget budget;
  CellBudgetShare share(budget);
  SheetCells cells(0);
  std::string shown;
  for (std::uint32_t row = child.number(); row != kEndOfCells; row = child.number()) {
    const std::uint32_t column = child.number();
    const std::uint32_t length = child.number();
    if (row >= workbook_limits::kMaxRows || column >= workbook_limits::kMaxColumns ||
        (!cells.rows().empty() && row + 1 < cells.rows().back().number))
      failWorkbook(workbook_messages::kUnreadable);
    if (cells.rows().empty() || cells.rows().back().number != row + 1) {
      share.charge(1, 0);
      cells.startRow(row + 1);
    }
    const std::size_t width = cells.width();
    if (column < width) failWorkbook(workbook_messages::kUnreadable);
    share.charge(column + 1 - width, length);  // before the text is taken in
    shown.resize(length);
    child.read(shown.data(), length);
    cells.setText(column, shown);
  }
  share.flush();
  return cells;
}

}  // namespace

WorkbookSheet readXlsFirstSheet(std::string_view bytes, std::stop_token stop) {
  const Descriptor file = memoryFileOf(bytes);
  const std::string path = "/proc/self/fd/" + std::to_string(file.get());
  // Made before the fork, so that the child has nothing to set up.
  defaultDateFormat(), defaultTimeFormat(), defaultDateTimeFormat();
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) failWorkbook(workbook_messages::kUnreadable);
  Descriptor readEnd(ends[0]), writeEnd(ends[1]);
  const pid_t child = fork();
  if (child < 0) failWorkbook(workbook_messages::kUnreadable);
  if (child == 0) {  // only FreeXL, the renderer and write() run here, then _exit
    const int quiet = open("/dev/null", O_WRONLY);  // what goes wrong here reaches the parent as an outcome
    if (quiet >= 0) dup2(quiet, STDERR_FILENO);
    ChildWriter out(writeEnd.get());
    try {
      sendSheet(path, out);
    } catch (...) {
      _exit(1);
    }
    out.flush();
    _exit(0);
  }
  writeEnd.reset();  // so that a dead child reads as the end of the pipe
  ChildReader reader(std::move(readEnd), child, stop);
  SheetCells cells = receiveSheet(reader);
  const bool endedWell = reader.endedWell();
  // A child that finished before the stop's kill reached it still ends in the stop.
  throwIfStopped(stop);
  if (!endedWell) failWorkbook(workbook_messages::kUnreadable);
  return {nullptr, assembleSheet(std::move(cells), {}, {})};
}

}  // namespace tavrel::tabular
