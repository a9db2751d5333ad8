#include "core/tabular/workbook/xlsx_sheet_reader.hpp"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/tabular/workbook/cell_budget.hpp"
#include "core/tabular/workbook/xlsx_sheet.hpp"
#include "core/tabular/workbook/xml_stream.hpp"
#include "core/tabular/workbook/zip_archive.hpp"

namespace tavrel::tabular {

namespace {

constexpr std::size_t kSegmentBytes = 64 * 1024;
// The sheet's buffers are sized from its first run with this much to spare: room not written
// to costs address space, not memory, while a buffer that has to grow is copied whole.
constexpr double kRoomToSpare = 1.5;
constexpr unsigned kMaxWorkers = 8;
constexpr std::size_t kWaitingPerWorker = 2;  // bounds the XML held in memory
constexpr std::string_view kWrapperStart = "<sheetData>";
constexpr std::string_view kWrapperEnd = "</sheetData>";

// The processors this process may run on (a container or taskset may allow fewer than exist).
unsigned workerCount() {
  cpu_set_t allowed;
  const int count = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
  return std::clamp(static_cast<unsigned>(count), 1u, kMaxWorkers);
}

// Finds where the first <row> starts, and how its end tag is spelled.
class FirstRowFinder final : public XmlHandler {
 public:
  FirstRowFinder() : stream_(*this) {}

  void feed(std::string_view chunk) { stream_.feed(chunk); }

  void onStart(const char* name, const char**) override {
    if (localName(name) != "row") return;
    offset_ = static_cast<std::size_t>(stream_.byteIndex());
    endTag_ = "</" + std::string(name) + ">";
    stream_.stop();
  }
  void onEnd(const char*) override {}
  void onText(std::string_view) override {}

  const std::optional<std::size_t>& offset() const { return offset_; }
  const std::string& endTag() const { return endTag_; }

 private:
  XmlStream stream_;
  std::optional<std::size_t> offset_;
  std::string endTag_;
};

// Worker threads parsing runs of rows; the runs' cells join the sheet in the order the runs were
// added, each as soon as those before it have joined, so that only the few parsed ahead wait.
class RowRunParsers {
 public:
  // `partBytes` is the worksheet part's size, to size the sheet's buffers by.
  RowRunParsers(const SheetContext& context, CellBudget& budget, std::uint64_t partBytes)
      : context_(context),
        budget_(budget),
        partBytes_(partBytes),
        sheet_(context.sharedStrings.text()->size()) {}
  RowRunParsers(const RowRunParsers&) = delete;
  RowRunParsers& operator=(const RowRunParsers&) = delete;
  ~RowRunParsers() { stopWorkers(); }

  // Blocks while enough runs wait; throws the first failure of a worker.
  void add(std::string run) {
    if (workers_.empty())
      for (unsigned i = 0; i < workerCount(); ++i) workers_.emplace_back([this] { work(); });
    std::unique_lock lock(mutex_);
    space_.wait(lock, [&] { return waiting_.size() < kWaitingPerWorker * workers_.size() || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    if (added_ == 0) firstRunBytes_ = run.size();
    waiting_.emplace_back(added_++, std::move(run));
    ready_.notify_one();
  }

  bool started() const { return !workers_.empty(); }

  SheetCells finish() {
    stopWorkers();
    if (failure_) std::rethrow_exception(failure_);
    return std::move(sheet_);
  }

 private:
  void work() {
    std::optional<XmlStream> stream;
    for (;;) {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return !waiting_.empty() || closing_; });
      if (waiting_.empty()) return;
      auto [index, run] = std::move(waiting_.front());
      waiting_.pop_front();
      space_.notify_one();
      if (failure_) continue;
      lock.unlock();
      try {
        SheetCells cells = parse(stream, run);
        lock.lock();
        if (parsed_.size() <= index) parsed_.resize(index + 1);
        parsed_[index] = std::move(cells);
        for (; joined_ < parsed_.size() && parsed_[joined_]; ++joined_) {
          if (joined_ == 0)
            sheet_.reserveLike(*parsed_[0], kRoomToSpare * static_cast<double>(partBytes_) /
                                                static_cast<double>(firstRunBytes_));
          sheet_.append(std::move(*parsed_[joined_]));
          parsed_[joined_].reset();
        }
      } catch (...) {
        if (!lock.owns_lock()) lock.lock();
        if (!failure_) failure_ = std::current_exception();
        space_.notify_all();
      }
    }
  }

  // A worker keeps one parser for all its runs, and so its buffers.
  SheetCells parse(std::optional<XmlStream>& stream, const std::string& run) {
    SheetHandler handler(context_, budget_);
    if (stream)
      stream->restart(handler);
    else
      stream.emplace(handler);
    stream->feed(kWrapperStart);
    stream->feed(run);
    stream->feed(kWrapperEnd);
    stream->finish();
    return handler.takeCells();
  }

  void stopWorkers() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    ready_.notify_all();
    workers_.clear();  // joins
  }

  const SheetContext& context_;
  CellBudget& budget_;
  std::mutex mutex_;
  std::condition_variable ready_, space_;
  std::deque<std::pair<std::size_t, std::string>> waiting_;
  std::vector<std::optional<SheetCells>> parsed_;  // by run; emptied as they join
  std::size_t joined_ = 0;
  const std::uint64_t partBytes_;
  std::size_t firstRunBytes_ = 0;
  SheetCells sheet_;
  std::size_t added_ = 0;
  bool closing_ = false;
  std::exception_ptr failure_;
  std::vector<std::jthread> workers_;
};

SheetContent readInOnePass(ZipArchive& zip, std::string_view part, const SheetContext& context) {
  CellBudget budget;
  SheetHandler handler(context, budget);
  XmlStream stream(handler);
  zip.read(part, [&stream](std::string_view chunk) { stream.feed(chunk); });
  stream.finish();
  return {handler.takeCells(), handler.merges()};
}

SheetContent readInRuns(ZipArchive& zip, std::string_view part, const SheetContext& context) {
  CellBudget budget;
  RowRunParsers parsers(context, budget, zip.inflatedSize(part));
  FirstRowFinder finder;
  std::string endTag;
  std::string head;  // the part up to its first row
  std::string rest;  // what follows and has not been cut into a run yet
  std::size_t searchFrom = 0;

  // Cuts the longest run of whole rows off the front of `rest`.
  auto cutRun = [&] {
    const auto found = std::string_view(rest).substr(searchFrom).rfind(endTag);
    if (found == std::string_view::npos) {
      searchFrom = rest.size() >= endTag.size() ? rest.size() - endTag.size() + 1 : 0;
      return;
    }
    const std::size_t end = searchFrom + found + endTag.size();
    std::string run = std::move(rest);
    rest = run.substr(end);
    run.resize(end);
    searchFrom = 0;
    parsers.add(std::move(run));
  };

  zip.read(part, [&](std::string_view chunk) {
    if (endTag.empty()) {
      head += chunk;
      finder.feed(chunk);
      if (!finder.offset()) return;
      endTag = finder.endTag();
      rest = head.substr(*finder.offset());
      head.resize(*finder.offset());
    } else {
      rest += chunk;
    }
    if (rest.size() >= kSegmentBytes) cutRun();
  });
  if (parsers.started()) cutRun();

  // What surrounds the rows (and, for a small sheet, the rows too) is read in one pass.
  SheetHandler surround(context, budget);
  XmlStream stream(surround);
  stream.feed(head);
  stream.feed(rest);
  stream.finish();
  SheetContent content{parsers.finish(), surround.merges()};
  content.cells.append(surround.takeCells());
  return content;
}

}  // namespace

SheetContent readSheet(ZipArchive& zip, std::string_view part, const SheetContext& context) {
  try {
    return readInRuns(zip, part, context);
  } catch (const XmlSyntaxError&) {
    return readInOnePass(zip, part, context);
  }
}

}  // namespace tavrel::tabular
