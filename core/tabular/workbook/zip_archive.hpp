#pragma once
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

struct zip;

namespace tavrel::tabular {

// A ZIP archive held in memory (the bytes must outlive it), read within the limits of
// workbook_limits.hpp: a part that inflates too far or too steeply is refused with a
// WorkbookError instead of being read. Reading a part throws WorkStopped between chunks once
// `stop` is requested.
class ZipArchive {
 public:
  explicit ZipArchive(std::string_view bytes, std::stop_token stop = {});
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive();

  // Part names of the package compare without regard to letter case.
  bool contains(std::string_view name) const;
  // The inflated size of a part as the directory gives it (read() holds the part to it), or 0
  // for a part that is not there.
  std::uint64_t inflatedSize(std::string_view name) const;
  // Streams the inflated part to `sink` chunk by chunk.
  void read(std::string_view name, const std::function<void(std::string_view)>& sink);

 private:
  std::stop_token stop_;
  zip* archive_ = nullptr;
  std::uint64_t inflated_ = 0;
};

}  // namespace tavrel::tabular
