#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/files/staged_file.hpp"
#include "core/tabular/profile/file_profile.hpp"
#include "core/tabular/profile/tabular_contents.hpp"

namespace tavrel {

// What reading a staged spreadsheet gave, once for all that use it: the import takes its rows,
// the import-choice card, the attachment context and the descriptor its profile. Immutable once
// made, so it may be handed from the thread that read it to the core thread.
struct FileReading {
  std::optional<tabular::TabularContents> contents;  // the rows, when the file could be read
  std::optional<tabular::FileProfile> profile;       // their profile, likewise
  std::string error;  // when it could not: the reader's message, "" when it had none

  bool read() const { return profile.has_value(); }
};

// readTabularFile, then buildFileProfile under the name without its extension; a file that
// cannot be read gives the failure's message instead. Runs on any thread. Throws WorkStopped
// once `stop` is requested.
FileReading readSpreadsheet(std::string_view fileName, std::shared_ptr<const std::string> bytes,
                            const std::stop_token& stop = {});

// The one reading of a staged spreadsheet, shared by every copy of its StagedFile, so that the
// descriptor, the attachment context, the import-choice card and the import take the same result
// and nothing reads the bytes again. Lives on the core thread (the worker that reads it gets only
// the name, the shared bytes and the stop token: core/chat/staging). When the last holder lets
// go (the file removed, sent and forgotten, its window closed), the worker is asked to stop.
class StagedReading {
 public:
  StagedReading() = default;
  // A reading that ended already.
  explicit StagedReading(FileReading done) : result_(std::make_shared<const FileReading>(std::move(done))) {}
  ~StagedReading() { stop_.request_stop(); }
  StagedReading(const StagedReading&) = delete;
  StagedReading& operator=(const StagedReading&) = delete;

  // The result once the reading ended, null before.
  const std::shared_ptr<const FileReading>& result() const { return result_; }
  std::stop_token stopToken() const { return stop_.get_token(); }
  // The reading ended: every waiter is told, once.
  void finish(std::shared_ptr<const FileReading> result);
  // Runs `waiter` when the reading ends (at once when it has).
  void whenRead(std::function<void()> waiter);

 private:
  std::shared_ptr<const FileReading> result_;
  std::stop_source stop_;
  std::vector<std::function<void()>> waiters_;
};

// A staged file read on the calling thread, for a caller without a core loop (the profile
// command); the chat stages its files with stageFile.
StagedFile stageFileReadNow(std::string name, std::string mimeType, std::shared_ptr<const std::string> bytes);

// The file's reading, once it ended; null for a file that is no spreadsheet, or still being read.
const FileReading* readingOf(const StagedFile& file);
// Every spreadsheet of `files` has been read.
bool readingsDone(const std::vector<StagedFile>& files);

}  // namespace tavrel
