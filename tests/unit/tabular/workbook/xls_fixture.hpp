#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// BIFF8 workbooks built in memory: records, the compound file that holds them, and a workbook of
// one sheet from its parts. Small by default, so that tests can break any byte of them.
namespace tavrel::test {

inline std::string le16(std::uint32_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

inline std::string le32(std::uint32_t value) {
  return le16(value & 0xFFFF) + le16(value >> 16);
}

inline std::string leDouble(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  return le32(static_cast<std::uint32_t>(bits)) + le32(static_cast<std::uint32_t>(bits >> 32));
}

inline std::string biffRecord(std::uint16_t type, std::string_view body) {
  return le16(type) + le16(static_cast<std::uint32_t>(body.size())) + std::string(body);
}

// A string of one-byte characters (Latin-1) with a 16-bit count, as cells and formats hold them.
inline std::string biffString(std::string_view latin1) {
  return le16(static_cast<std::uint32_t>(latin1.size())) + '\0' + std::string(latin1);
}

// The same as two-byte characters (ASCII and UTF-16 units given as such).
inline std::string biffWideString(const std::u16string& units) {
  std::string out = le16(static_cast<std::uint32_t>(units.size())) + '\x01';
  for (const char16_t unit : units) out += le16(unit);
  return out;
}

namespace biff_cells {
inline std::string at(std::uint32_t row, std::uint32_t column, std::uint32_t style) {
  return le16(row) + le16(column) + le16(style);
}
inline std::string number(std::uint32_t row, std::uint32_t column, std::uint32_t style, double value) {
  return biffRecord(0x0203, at(row, column, style) + leDouble(value));
}
inline std::string rk(std::uint32_t row, std::uint32_t column, std::uint32_t style, std::uint32_t packed) {
  return biffRecord(0x027E, at(row, column, style) + le32(packed));
}
// RK values of consecutive columns from `column`, each (style, packed value).
inline std::string mulRk(std::uint32_t row, std::uint32_t column,
                         const std::vector<std::pair<std::uint32_t, std::uint32_t>>& values) {
  std::string body = le16(row) + le16(column);
  for (const auto& [style, packed] : values) body += le16(style) + le32(packed);
  return biffRecord(0x00BD, body + le16(column + static_cast<std::uint32_t>(values.size()) - 1));
}
inline std::string shared(std::uint32_t row, std::uint32_t column, std::uint32_t style, std::uint32_t index) {
  return biffRecord(0x00FD, at(row, column, style) + le32(index));
}
inline std::string label(std::uint32_t row, std::uint32_t column, std::uint32_t style,
                         std::string_view latin1) {
  return biffRecord(0x0204, at(row, column, style) + biffString(latin1));
}
inline std::string boolErr(std::uint32_t row, std::uint32_t column, std::uint8_t value, bool error) {
  return biffRecord(0x0205, at(row, column, 0) + static_cast<char>(value) + static_cast<char>(error));
}
// A formula cell whose stored result is the 8 bytes given; `tokens` is the parsed formula.
inline std::string formula(std::uint32_t row, std::uint32_t column, std::uint32_t style,
                           std::string_view result, std::string_view tokens = "") {
  return biffRecord(0x0006, at(row, column, style) + std::string(result) + le16(0) + le32(0) +
                                le16(static_cast<std::uint32_t>(tokens.size())) + std::string(tokens));
}
// The stored result of a formula as a non-number: 0 string (a STRING record follows), 1 boolean,
// 2 error, 3 empty.
inline std::string formulaResult(std::uint8_t kind, std::uint8_t value = 0) {
  return std::string{
      static_cast<char>(kind), '\0', static_cast<char>(value), '\0', '\0', '\0', '\xFF', '\xFF'};
}
inline std::string formulaString(std::string_view latin1) {
  return biffRecord(0x0207, biffString(latin1));
}
// BIFF5 texts: a 16-bit count of bytes in the workbook's code page.
inline std::string byteLabel(std::uint32_t row, std::uint32_t column, std::uint32_t style,
                             std::string_view bytes) {
  return biffRecord(
      0x0204, at(row, column, style) + le16(static_cast<std::uint32_t>(bytes.size())) + std::string(bytes));
}
inline std::string byteFormulaString(std::string_view bytes) {
  return biffRecord(0x0207, le16(static_cast<std::uint32_t>(bytes.size())) + std::string(bytes));
}
inline std::string merged(const std::vector<std::vector<std::uint32_t>>& ranges) {
  std::string body = le16(static_cast<std::uint32_t>(ranges.size()));
  for (const auto& range : ranges)  // first row, last row, first column, last column
    for (const std::uint32_t field : range) body += le16(field);
  return biffRecord(0x00E5, body);
}
}  // namespace biff_cells

// A compound file (version 3, 512-byte sectors) of streams in the root storage: streams of 4096
// bytes and more in sectors of their own, smaller ones in the mini stream.
inline std::string compoundFileOf(const std::vector<std::pair<std::string, std::string>>& streams) {
  constexpr std::size_t kSector = 512, kMini = 64, kPerFat = kSector / 4;
  constexpr std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatMark = 0xFFFFFFFD,
                          kDifatMark = 0xFFFFFFFC;
  const auto sectorsOf = [](std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit; };
  std::string mini;
  std::vector<std::uint32_t> miniFat;
  struct Placed {
    std::uint32_t start;
    bool inMini;
  };
  std::vector<Placed> placed;
  std::size_t bigSectors = 0;
  for (const auto& [name, bytes] : streams) {
    if (bytes.size() < 4096) {
      const auto first = static_cast<std::uint32_t>(miniFat.size());
      const std::size_t count = sectorsOf(bytes.size(), kMini);
      for (std::size_t i = 0; i < count; ++i)
        miniFat.push_back(i + 1 < count ? first + static_cast<std::uint32_t>(i) + 1 : kEnd);
      mini += bytes;
      mini.resize(miniFat.size() * kMini, '\0');
      placed.push_back({count == 0 ? kEnd : first, true});
    } else {
      placed.push_back({static_cast<std::uint32_t>(bigSectors), false});  // shifted below
      bigSectors += sectorsOf(bytes.size(), kSector);
    }
  }
  const std::size_t directorySectors = sectorsOf((streams.size() + 1) * 128, kSector);
  const std::size_t miniFatSectors = sectorsOf(miniFat.size() * 4, kSector);
  const std::size_t miniSectors = sectorsOf(mini.size(), kSector);
  const std::size_t content = directorySectors + miniFatSectors + miniSectors + bigSectors;
  std::size_t fatSectors = 1, difatSectors = 0;
  for (;;) {
    difatSectors = fatSectors > 109 ? sectorsOf(fatSectors - 109, kPerFat - 1) : 0;
    if (fatSectors * kPerFat >= content + fatSectors + difatSectors) break;
    ++fatSectors;
  }
  // Layout: DIFAT sectors, FAT sectors, directory, mini FAT, mini stream, the big streams.
  const std::uint32_t fatStart = static_cast<std::uint32_t>(difatSectors);
  const std::uint32_t directoryStart = fatStart + static_cast<std::uint32_t>(fatSectors);
  const std::uint32_t miniFatStart = directoryStart + static_cast<std::uint32_t>(directorySectors);
  const std::uint32_t miniStart = miniFatStart + static_cast<std::uint32_t>(miniFatSectors);
  const std::uint32_t bigStart = miniStart + static_cast<std::uint32_t>(miniSectors);
  const std::size_t total = bigStart + bigSectors;
  std::vector<std::uint32_t> fat(fatSectors * kPerFat, kFree);
  for (std::uint32_t i = 0; i < difatSectors; ++i) fat[i] = kDifatMark;
  for (std::uint32_t i = 0; i < fatSectors; ++i) fat[fatStart + i] = kFatMark;
  const auto chain = [&fat](std::uint32_t start, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      fat[start + i] = i + 1 < count ? start + static_cast<std::uint32_t>(i) + 1 : kEnd;
  };
  chain(directoryStart, directorySectors);
  chain(miniFatStart, miniFatSectors);
  chain(miniStart, miniSectors);
  for (std::size_t s = 0; s < streams.size(); ++s)
    if (!placed[s].inMini) {
      placed[s].start += bigStart;
      chain(placed[s].start, sectorsOf(streams[s].second.size(), kSector));
    }

  std::string header = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(16, '\0') +
                       le16(0x3E) + le16(3) + le16(0xFFFE) + le16(9) + le16(6) + std::string(6, '\0') +
                       le32(0) + le32(static_cast<std::uint32_t>(fatSectors)) + le32(directoryStart) +
                       le32(0) + le32(4096) + le32(miniFatSectors ? miniFatStart : kEnd) +
                       le32(static_cast<std::uint32_t>(miniFatSectors)) + le32(difatSectors ? 0 : kEnd) +
                       le32(static_cast<std::uint32_t>(difatSectors));
  for (std::size_t i = 0; i < 109; ++i)
    header += le32(i < fatSectors ? fatStart + static_cast<std::uint32_t>(i) : kFree);

  std::string out = header;
  out.reserve(kSector * (total + 1));
  for (std::size_t d = 0; d < difatSectors; ++d) {
    std::string sector;
    for (std::size_t i = 0; i < kPerFat - 1; ++i) {
      const std::size_t fatIndex = 109 + d * (kPerFat - 1) + i;
      sector += le32(fatIndex < fatSectors ? fatStart + static_cast<std::uint32_t>(fatIndex) : kFree);
    }
    out += sector + le32(d + 1 < difatSectors ? static_cast<std::uint32_t>(d) + 1 : kEnd);
  }
  for (const std::uint32_t next : fat) out += le32(next);
  const auto entry = [](std::string_view name, std::uint8_t type, std::uint32_t child, std::uint32_t right,
                        std::uint32_t start, std::size_t size) {
    std::string e;
    for (const char c : name) e += le16(static_cast<unsigned char>(c));
    e.resize(64, '\0');
    e += le16(static_cast<std::uint32_t>(2 * (name.size() + 1)));
    e += static_cast<char>(type);
    e += '\x01';                                        // black
    e += le32(0xFFFFFFFF) + le32(right) + le32(child);  // left, right, child
    e += std::string(16 + 4 + 16, '\0');                // class, state, times
    e += le32(start) + le32(static_cast<std::uint32_t>(size)) + le32(0);
    return e;
  };
  std::string directory = entry("Root Entry", 5, streams.empty() ? 0xFFFFFFFF : 1, 0xFFFFFFFF,
                                miniSectors ? miniStart : kEnd, mini.size());
  for (std::size_t s = 0; s < streams.size(); ++s)  // a chain of right siblings
    directory += entry(streams[s].first, 2, 0xFFFFFFFF,
                       s + 1 < streams.size() ? static_cast<std::uint32_t>(s) + 2 : 0xFFFFFFFF,
                       placed[s].start, streams[s].second.size());
  const auto padded = [](std::string bytes) {
    bytes.resize((bytes.size() + kSector - 1) / kSector * kSector, '\0');
    return bytes;
  };
  out += padded(std::move(directory));
  std::string miniFatBytes;
  for (const std::uint32_t next : miniFat) miniFatBytes += le32(next);
  out += padded(std::move(miniFatBytes));
  out += padded(mini);
  for (std::size_t s = 0; s < streams.size(); ++s)
    if (!placed[s].inMini) out += padded(streams[s].second);
  return out;
}

// A BIFF8 workbook (or BIFF5, as Excel 5 and 95 wrote them) of one worksheet called "Data", and a
// second one, "Other", after it.
struct XlsFixture {
  bool biff5 = false;                      // a "Book" stream; formats, sheet names and texts in bytes
  std::vector<std::string> sharedStrings;  // Latin-1, in one SST record (CONTINUE records as needed)
  std::vector<std::pair<std::uint32_t, std::string>> formats;  // FORMAT records: id, code
  std::vector<std::uint32_t> styleFormats = {0};               // XF records: their format ids
  bool dates1904 = false;
  std::string globals;          // more records of the globals, before the sheets
  std::string sheet;            // the cell records of the first sheet
  bool padToBigStream = false;  // a Workbook stream of at least 4096 bytes, out of the mini stream

  std::string stream() const {
    const auto bof = [this](std::uint32_t type) {
      return biff5 ? biffRecord(0x0809, le16(0x0500) + le16(type) + le16(0x0DBB) + le16(0x07CC))
                   : biffRecord(0x0809, le16(0x0600) + le16(type) + le16(0x0DBB) + le16(0x07CC) + le32(0) +
                                            le32(0x0006));
    };
    std::string globalsRecords = bof(0x0005) + biffRecord(0x0022, le16(dates1904 ? 1 : 0));
    for (const auto& [id, code] : formats)
      globalsRecords += biff5 ? biffRecord(0x041E, le16(id) + static_cast<char>(code.size()) + code)
                              : biffRecord(0x041E, le16(id) + biffString(code));
    for (const std::uint32_t format : styleFormats)
      globalsRecords += biffRecord(0x00E0, le16(0) + le16(format) + std::string(16, '\0'));
    if (!sharedStrings.empty()) globalsRecords += sharedStringRecords();
    globalsRecords += globals;
    const auto sheetEntry = [this](std::uint32_t offset, std::string_view name) {
      return biffRecord(0x0085, le32(offset) + '\0' + '\0' + static_cast<char>(name.size()) +
                                    (biff5 ? "" : std::string(1, '\0')) + std::string(name));
    };
    const std::size_t entries = sheetEntry(0, "Data").size() + sheetEntry(0, "Other").size();
    const std::string eof = biffRecord(0x000A, "");
    const std::size_t firstOffset = globalsRecords.size() + entries + eof.size();
    const std::string first = bof(0x0010) + sheet + eof;
    const std::string second = bof(0x0010) + biffCellsOther() + eof;
    std::string out = globalsRecords + sheetEntry(static_cast<std::uint32_t>(firstOffset), "Data") +
                      sheetEntry(static_cast<std::uint32_t>(firstOffset + first.size()), "Other") + eof +
                      first + second;
    if (padToBigStream && out.size() < 4096) out.resize(4096, '\0');
    return out;
  }

  std::string bytes() const { return compoundFileOf({{biff5 ? "Book" : "Workbook", stream()}}); }

 private:
  std::string biffCellsOther() const {
    return biff5 ? biff_cells::byteLabel(0, 0, 0, "second sheet")
                 : biff_cells::label(0, 0, 0, "second sheet");
  }

  // Strings go on in CONTINUE records at 8224 bytes, as Excel splits them: a string cut inside
  // its characters starts the next record with its flags byte again.
  std::string sharedStringRecords() const {
    constexpr std::size_t kMaxBody = 8224;
    std::vector<std::string> bodies{le32(static_cast<std::uint32_t>(sharedStrings.size())) +
                                    le32(static_cast<std::uint32_t>(sharedStrings.size()))};
    for (const std::string& text : sharedStrings) {
      if (bodies.back().size() + 3 > kMaxBody) bodies.emplace_back();
      bodies.back() += le16(static_cast<std::uint32_t>(text.size())) + '\0';
      for (std::size_t at = 0; at < text.size();) {
        if (bodies.back().size() == kMaxBody) bodies.emplace_back(1, '\0');
        const std::size_t here = std::min(text.size() - at, kMaxBody - bodies.back().size());
        bodies.back() += text.substr(at, here);
        at += here;
      }
    }
    std::string out = biffRecord(0x00FC, bodies.front());
    for (std::size_t i = 1; i < bodies.size(); ++i) out += biffRecord(0x003C, bodies[i]);
    return out;
  }
};

}  // namespace tavrel::test
