#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/chat/files/staged_file.hpp"
#include "core/page/page_context.hpp"
#include "core/platform/worker_threads.hpp"

namespace tavrel {

// The largest file the composer stages: 20 MB.
inline constexpr std::size_t kStagedFileLimit = 20u * 1024 * 1024;

// A chip's size: "{n} B", "{n} KB" without decimals, "{n} MB" with one.
std::string fileSizeText(std::uint64_t bytes);

// stageFiles: appends the files the view handed over to `staged`, leaving out any whose name
// and size equal those of a file already staged. Files above the limit are refused; the notice
// names them ("{name} is larger than 20 MB", joined by ", "), none when all were taken. Each
// spreadsheet taken starts its reading on `workers` (stageFile).
std::optional<std::string> stageFiles(std::vector<StagedFile>& staged, std::vector<ViewFile> incoming,
                                      WorkerThreads& workers, const asio::any_io_executor& core);

}  // namespace tavrel
