/*
 * Reads a spreadsheet into rows and profile, and hands that one result to whoever waits for it.
 * readSpreadsheet makes the result, StagedReading keeps it and calls the waiters, and the free
 * functions at the end look at it without waiting.
 */
#include "core/chat/files/file_reading.hpp"

#include <algorithm>

#include "core/base/file_names.hpp"
#include "core/base/work_stopped.hpp"
#include "core/tabular/profile/spreadsheet_names.hpp"

namespace tavrel {

FileReading readSpreadsheet(std::string_view fileName, std::shared_ptr<const std::string> bytes,
                            const std::stop_token& stop) {
  FileReading reading;
  try {
    reading.contents = tabular::readTabularFile(fileName, std::move(bytes), stop);
    reading.profile = tabular::buildFileProfile(stripExtension(fileName), *reading.contents, stop);
  } catch (const WorkStopped&) {
    // Rethrown ahead of the general handler, so that a stop is not recorded as an unreadable file.
    throw;
  } catch (const std::exception& e) {
    // Profiling may fail after the rows were read; dropping both keeps them present or absent
    // together.
    reading.contents.reset();
    reading.profile.reset();
    reading.error = dynamic_cast<const tabular::TabularReadError*>(&e) ? e.what() : "";
  }
  return reading;
}

void StagedReading::finish(std::shared_ptr<const FileReading> result) {
  // The first result stays. It must not be null, or later waiters would go on queueing.
  if (result_) return;
  result_ = std::move(result);
  // The result is set and the list emptied before the calls, so a waiter that calls whenRead runs
  // its new waiter at once.
  for (auto& waiter : std::exchange(waiters_, {})) waiter();
}

void StagedReading::whenRead(std::function<void()> waiter) {
  if (result_)
    waiter();
  else
    waiters_.push_back(std::move(waiter));
}

StagedFile stageFileReadNow(std::string name, std::string mimeType,
                            std::shared_ptr<const std::string> bytes) {
  std::shared_ptr<StagedReading> reading;
  // Reads before the name and bytes are moved into the staged file.
  if (tabular::isSpreadsheetName(name))
    reading = std::make_shared<StagedReading>(readSpreadsheet(name, bytes));
  return StagedFile{.name = std::move(name),
                    .mimeType = std::move(mimeType),
                    .content = std::move(bytes),
                    .reading = std::move(reading)};
}

const FileReading* readingOf(const StagedFile& file) {
  // The pointer is borrowed: it lives as long as something still holds the reading.
  return file.reading ? file.reading->result().get() : nullptr;
}

bool readingsDone(const std::vector<StagedFile>& files) {
  return std::all_of(files.begin(), files.end(),
                     [](const StagedFile& file) { return !file.reading || file.reading->result(); });
}

}  // namespace tavrel
