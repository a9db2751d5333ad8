/*
 * Takes files from the view into the staged list, refusing those that are too large, and formats
 * file sizes for display.
 */
#include "core/chat/staged_files.hpp"

#include <algorithm>
#include <memory>

#include "core/base/number_text.hpp"
#include "core/chat/staging/staged_reading.hpp"

namespace tavrel {

std::string fileSizeText(std::uint64_t bytes) {
  constexpr double kKilo = 1024;
  if (bytes < 1024) return std::to_string(bytes) + " B";
  // The units are binary: 2048 bytes give "2 KB" and 1572864 bytes give "1.5 MB".
  if (bytes < 1024 * 1024) return fixedNumberText(static_cast<double>(bytes) / kKilo, 0) + " KB";
  return fixedNumberText(static_cast<double>(bytes) / (kKilo * kKilo), 1) + " MB";
}

std::optional<std::string> stageFiles(std::vector<StagedFile>& staged, std::vector<ViewFile> incoming,
                                      WorkerThreads& workers, const asio::any_io_executor& core) {
  std::string refused;
  for (auto& file : incoming) {
    // The larger of the stated size and the bytes actually held decides, so neither can slip past
    // the limit.
    if (std::max(file.size, file.bytes.size()) > kStagedFileLimit) {
      refused += (refused.empty() ? "" : ", ") + file.name + " is larger than 20 MB";
      continue;
    }
    const auto size = file.bytes.size();
    // `staged` grows during the loop, so duplicates within `incoming` are caught too; they are
    // dropped without a notice.
    const bool known = std::any_of(staged.begin(), staged.end(), [&](const StagedFile& other) {
      return other.name == file.name && other.size() == size;
    });
    if (known) continue;
    staged.push_back(stageFile(std::move(file.name), std::move(file.type),
                               std::make_shared<const std::string>(std::move(file.bytes)), workers, core));
  }
  if (refused.empty()) return std::nullopt;
  return refused;
}

}  // namespace tavrel
