#pragma once
#include <cstdint>

// Bounds that keep a hostile workbook (zip bomb, deep XML, a huge padded sheet) from taking the
// machine down. A legitimate file of the 20 MB staging limit stays well inside all of them.
namespace tavrel::tabular::workbook_limits {

inline constexpr std::uint64_t kMiB = 1024 * 1024;

inline constexpr std::uint64_t kMaxUncompressedBytes = 512 * kMiB;  // all parts read, together
inline constexpr std::uint64_t kMaxZipEntries = 10000;
inline constexpr std::uint64_t kMaxCompressionRatio = 200;    // inflated : stored, per entry
inline constexpr std::uint64_t kRatioCheckedFrom = 1 * kMiB;  // small parts may compress better
inline constexpr int kMaxXmlDepth = 128;

// Cells of the sheet, counting the empty ones that fill gaps, and the text they hold. The used
// range (its rows times its columns) may not cover more cells either, as profiling walks it all.
inline constexpr std::uint64_t kMaxCells = 16 * kMiB;
inline constexpr std::uint64_t kMaxTextBytes = 512 * kMiB;
inline constexpr std::uint32_t kMaxRows = 1048576;  // a spreadsheet's own grid
inline constexpr std::uint32_t kMaxColumns = 16384;
inline constexpr std::uint64_t kMaxStyles = 65536;  // cell styles, and number formats
inline constexpr std::uint64_t kMaxMergedRanges = 1 << 20;
inline constexpr std::uint64_t kMaxMergeWork = 64 * kMiB;  // rows visited to clear merged cells

}  // namespace tavrel::tabular::workbook_limits
