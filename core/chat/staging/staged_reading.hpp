#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/chat/files/file_reading.hpp"
#include "core/chat/files/staged_file.hpp"
#include "core/platform/asio.hpp"
#include "core/platform/worker_threads.hpp"

namespace tavrel {

// A file staged from the view or handed over by another page: a spreadsheet's one reading starts
// at once on `workers`, which get only the name, the shared bytes and a stop token; the result
// comes back on `core`, unless every holder of the file let go meanwhile.
StagedFile stageFile(std::string name, std::string mimeType, std::shared_ptr<const std::string> bytes,
                     WorkerThreads& workers, const asio::any_io_executor& core);

// The reading's result, awaited without holding up the core thread; null for a file that is no
// spreadsheet. Fails with operation_aborted when the awaiting coroutine is cancelled.
Task<std::shared_ptr<const FileReading>> awaitReading(StagedFile file);
// Until every spreadsheet of `files` has been read; operation_aborted when cancelled meanwhile.
Task<void> awaitReadings(std::vector<StagedFile> files);

}  // namespace tavrel
