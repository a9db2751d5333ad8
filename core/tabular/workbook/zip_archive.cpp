/*
 * Opens a ZIP archive over bytes in memory and streams its parts under size limits. The
 * constructor checks the entry count; read() checks a part's declared sizes, then holds the
 * inflated data to them. inflated_ adds up over the completed reads of one archive, so its parts
 * share a single budget, and reading a part twice charges it twice.
 */
#include "core/tabular/workbook/zip_archive.hpp"

#include <zip.h>

#include <memory>
#include <string>
#include <utility>

#include "core/base/work_stopped.hpp"
#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/workbook_limits.hpp"

namespace tavrel::tabular {

namespace {

namespace limits = workbook_limits;
using workbook_messages::kTooLarge;
using workbook_messages::kUnreadable;

constexpr std::size_t kChunkBytes = 64 * 1024;

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

ZipArchive::ZipArchive(std::string_view bytes, std::stop_token stop) : stop_(std::move(stop)) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer, which stays the caller's.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source != nullptr) {
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    // The archive takes over the source only when opening succeeds; on failure it is still ours to
    // free.
    if (archive_ == nullptr) zip_source_free(source);
  }
  zip_error_fini(&error);
  if (archive_ == nullptr) failWorkbook(kUnreadable);
  if (static_cast<std::uint64_t>(zip_get_num_entries(archive_, 0)) > limits::kMaxZipEntries) {
    // The destructor does not run when a constructor throws, so the archive is released here.
    zip_discard(archive_);
    failWorkbook(kTooLarge);
  }
}

ZipArchive::~ZipArchive() {
  zip_discard(archive_);
}

bool ZipArchive::contains(std::string_view name) const {
  return zip_name_locate(archive_, std::string(name).c_str(), ZIP_FL_NOCASE) >= 0;
}

std::uint64_t ZipArchive::inflatedSize(std::string_view name) const {
  zip_stat_t stat;
  if (zip_stat(archive_, std::string(name).c_str(), ZIP_FL_NOCASE, &stat) != 0 ||
      (stat.valid & ZIP_STAT_SIZE) == 0)
    return 0;
  return stat.size;
}

void ZipArchive::read(std::string_view name, const std::function<void(std::string_view)>& sink) {
  const zip_int64_t index = zip_name_locate(archive_, std::string(name).c_str(), ZIP_FL_NOCASE);
  zip_stat_t stat;
  if (index < 0 || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      (stat.valid & (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE)) != (ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE))
    failWorkbook(kUnreadable);
  // The subtraction cannot wrap, since this check keeps inflated_ within the maximum. The ratio is
  // tested by division, which cannot overflow as a multiplication could.
  if (stat.size > limits::kMaxUncompressedBytes - inflated_ ||
      (stat.size > limits::kRatioCheckedFrom && stat.size / limits::kMaxCompressionRatio > stat.comp_size))
    failWorkbook(kTooLarge);
  std::unique_ptr<zip_file_t, FileCloser> file(
      zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0));
  if (!file) failWorkbook(kUnreadable);
  std::string buffer(kChunkBytes, '\0');
  std::uint64_t partBytes = 0;
  for (;;) {
    throwIfStopped(stop_);
    const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
    if (got < 0) failWorkbook(kUnreadable);
    if (got == 0) break;
    partBytes += static_cast<std::uint64_t>(got);
    // The sizes in the directory may lie; what actually inflates counts.
    if (partBytes > stat.size) failWorkbook(kUnreadable);
    // The sink receives data before the part is known to be complete, so a later failure can leave
    // it with a partial part.
    sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  if (partBytes != stat.size) failWorkbook(kUnreadable);
  inflated_ += partBytes;
}

}  // namespace tavrel::tabular
