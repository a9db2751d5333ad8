/*
 * Reads a named stream out of a compound file, which is laid out like a small file system of equal
 * sectors. The CompoundFile constructor checks the header and loads the FAT, the table that gives
 * each sector's successor. stream then follows the directory chain, looks for the name among the
 * entries and collects that stream's sectors, either through the FAT or, for small streams,
 * through the mini stream and its own table. Reads go through bounds checks that end in
 * unreadable, so a broken chain fails instead of yielding partial data.
 */
#include "core/tabular/workbook/compound_file.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/tabular/workbook/workbook_failure.hpp"

namespace tavrel::tabular {

namespace {

constexpr std::string_view kSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::size_t kHeaderBytes = 512;
constexpr std::size_t kHeaderFatSectors = 109;  // the first FAT sectors, listed in the header
constexpr std::size_t kEntryBytes = 128;
constexpr std::size_t kMiniSectorBytes = 64;
constexpr std::uint64_t kMiniStreamCutoff = 4096;  // smaller streams live in the mini stream
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint8_t kStreamEntry = 2;
constexpr std::uint8_t kRootEntry = 5;

[[noreturn]] void unreadable() {
  failWorkbook(workbook_messages::kUnreadable);
}

// Little-endian. Testing the remaining length by subtraction keeps an offset near the maximum from
// wrapping round the check.
std::uint16_t u16At(std::string_view bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < 2) unreadable();
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t u32At(std::string_view bytes, std::size_t at) {
  return u16At(bytes, at) | std::uint32_t{u16At(bytes, at + 2)} << 16;
}

// Sector after sector of one chain, in a table of next-sector numbers, each sector at most
// once. Without a size the chain runs to its end mark; with one, until that many bytes are in.
template <typename SectorAt>
std::string followChain(const std::vector<std::uint32_t>& next, std::uint32_t start,
                        std::optional<std::uint64_t> size, std::size_t sectorBytes, SectorAt sectorAt) {
  std::string out;
  if (size) out.reserve(*size);
  std::vector<bool> visited(next.size());
  for (std::uint32_t at = start; size ? out.size() < *size : at != kEndOfChain; at = next[at]) {
    // The visited marks turn a chain that loops into a failure instead of an endless run. When a
    // size is given the end mark is not looked for: once the bytes are in, the next number is
    // ignored, and an end mark met too early fails as a sector number out of range.
    if (at >= next.size() || visited[at]) unreadable();
    visited[at] = true;
    const std::string_view sector = sectorAt(at);
    // The last sector is taken in part: 1000 bytes in 512-byte sectors are 512 and then 488. Just
    // the wanted part has to be present in the file.
    const std::size_t wanted = size ? std::min<std::uint64_t>(sectorBytes, *size - out.size()) : sectorBytes;
    if (sector.size() < wanted) unreadable();
    out.append(sector.substr(0, wanted));
  }
  return out;
}

class CompoundFile {
 public:
  explicit CompoundFile(std::string_view file) : file_(file) {
    if (file.size() < kHeaderBytes || file.substr(0, kSignature.size()) != kSignature ||
        u16At(file, 0x1C) != 0xFFFE)
      unreadable();
    const std::uint16_t shift = u16At(file, 0x1E);
    if ((shift != 9 && shift != 12) || u16At(file, 0x20) != 6) unreadable();
    // A shift of 9 gives 512-byte sectors and 12 gives 4096.
    sectorBytes_ = std::size_t{1} << shift;
    readFat();
  }

  std::optional<std::string> stream(std::initializer_list<std::string_view> names) const {
    const std::string directory = followChain(fat_, u32At(file_, 0x30), std::nullopt, sectorBytes_,
                                              [this](std::uint32_t at) { return sector(at); });
    if (directory.size() < kEntryBytes || static_cast<std::uint8_t>(directory[66]) != kRootEntry)
      unreadable();
    // The order of names decides, not the order of the entries in the directory.
    for (const std::string_view name : names)
      if (auto found = stream(directory, name)) return found;
    return std::nullopt;
  }

 private:
  std::optional<std::string> stream(const std::string& directory, std::string_view name) const {
    for (std::size_t at = kEntryBytes; at + kEntryBytes <= directory.size(); at += kEntryBytes) {
      const std::string_view entry = std::string_view(directory).substr(at, kEntryBytes);
      if (static_cast<std::uint8_t>(entry[66]) != kStreamEntry || !named(entry, name)) continue;
      const std::uint64_t size = streamSize(entry);
      // A stream cannot be larger than its file; testing this first keeps a false size from
      // reserving memory in followChain.
      if (size > file_.size()) unreadable();
      if (size >= kMiniStreamCutoff)
        return followChain(fat_, u32At(entry, 116), size, sectorBytes_,
                           [this](std::uint32_t sector) { return this->sector(sector); });
      return miniStream(directory, u32At(entry, 116), size);
    }
    return std::nullopt;
  }

  std::string_view sector(std::uint32_t index) const {
    // The header takes the place of one sector, so sector 0 starts at sectorBytes_, and with
    // 512-byte sectors number 2 starts at 1536.
    const std::uint64_t offset = (std::uint64_t{index} + 1) * sectorBytes_;
    if (offset >= file_.size()) unreadable();
    // The last sector of the file may come out short; the callers compare its size with what they
    // need.
    return file_.substr(offset, sectorBytes_);
  }

  // The FAT sectors are listed in the header and then in a chain of DIFAT sectors, each ending
  // in the number of the next.
  void readFat() {
    const std::uint32_t fatSectors = u32At(file_, 0x2C);
    // Bounds the reserve calls below by the size of the file.
    if (std::uint64_t{fatSectors} * sectorBytes_ > file_.size()) unreadable();
    std::vector<std::uint32_t> listed;
    listed.reserve(fatSectors);
    for (std::size_t i = 0; i < kHeaderFatSectors && listed.size() < fatSectors; ++i)
      listed.push_back(u32At(file_, 0x4C + 4 * i));
    // A 512-byte DIFAT sector holds 128 numbers: 127 FAT sectors and the link to the next.
    const std::size_t perDifat = sectorBytes_ / 4 - 1;
    std::vector<bool> visited(file_.size() / sectorBytes_);
    for (std::uint32_t difat = u32At(file_, 0x44); listed.size() < fatSectors;) {
      if (difat >= visited.size() || visited[difat]) unreadable();
      visited[difat] = true;
      const std::string_view bytes = sector(difat);
      if (bytes.size() < sectorBytes_) unreadable();
      for (std::size_t i = 0; i < perDifat && listed.size() < fatSectors; ++i)
        listed.push_back(u32At(bytes, 4 * i));
      difat = u32At(bytes, 4 * perDifat);
    }
    fat_.reserve(std::size_t{fatSectors} * (sectorBytes_ / 4));
    for (const std::uint32_t at : listed) {
      const std::string_view bytes = sector(at);
      if (bytes.size() < sectorBytes_) unreadable();
      // Entries are appended in listed order, so fat_[n] is the successor of sector n.
      for (std::size_t i = 0; i < sectorBytes_; i += 4) fat_.push_back(u32At(bytes, i));
    }
  }

  std::string miniStream(const std::string& directory, std::uint32_t start, std::uint64_t size) const {
    // An empty stream has no sectors, so its start number is not looked at.
    if (size == 0) return {};
    const std::string_view root = std::string_view(directory).substr(0, kEntryBytes);
    // The root entry's start and size describe the mini stream, which is itself an ordinary chain
    // in the FAT.
    const std::uint64_t miniBytes = streamSize(root);
    if (miniBytes > file_.size()) unreadable();
    const auto fromFile = [this](std::uint32_t at) { return sector(at); };
    const std::string mini = followChain(fat_, u32At(root, 116), miniBytes, sectorBytes_, fromFile);
    const std::string miniFatBytes =
        followChain(fat_, u32At(file_, 0x3C), std::nullopt, sectorBytes_, fromFile);
    std::vector<std::uint32_t> miniFat(miniFatBytes.size() / 4);
    for (std::size_t i = 0; i < miniFat.size(); ++i) miniFat[i] = u32At(miniFatBytes, 4 * i);
    // Mini sectors are 64-byte slices of the collected mini stream, with no header before them:
    // number 3 starts at 192.
    return followChain(miniFat, start, size, kMiniSectorBytes, [&mini](std::uint32_t at) {
      const std::uint64_t offset = std::uint64_t{at} * kMiniSectorBytes;
      if (offset >= mini.size()) unreadable();
      return std::string_view(mini).substr(offset, kMiniSectorBytes);
    });
  }

  // Version 3 files (512-byte sectors) may leave junk in the upper half of the size.
  std::uint64_t streamSize(std::string_view entry) const {
    const std::uint64_t low = u32At(entry, 120);
    return sectorBytes_ == 512 ? low : low | std::uint64_t{u32At(entry, 124)} << 32;
  }

  // The entry's UTF-16 name, of at most 31 units and a terminator, against an ASCII name.
  static bool named(std::string_view entry, std::string_view name) {
    const std::uint16_t bytes = u16At(entry, 64);
    // "Book" needs 10 bytes: four units and the terminator, two bytes each. This also keeps names
    // of another length out of the loop below.
    if (bytes != 2 * (name.size() + 1)) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const std::uint16_t unit = u16At(entry, 2 * i);
      const auto lower = [](std::uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
      if (lower(unit) != lower(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
  }

  std::string_view file_;
  std::size_t sectorBytes_ = 512;
  std::vector<std::uint32_t> fat_;
};

}  // namespace

std::optional<std::string> compoundFileStream(std::string_view file,
                                              std::initializer_list<std::string_view> names) {
  return CompoundFile(file).stream(names);
}

}  // namespace tavrel::tabular
