/*
 * Reads the workbook-wide records that open the stream, up to their EOF, into what the sheet
 * reader needs: shared strings, cell styles, date system and the offset of the first worksheet.
 * The BOF settles the version first, because it decides how strings are decoded. Formats and cell
 * styles are gathered in file order and joined into CellStyles once the loop has seen them all.
 */
#include "core/tabular/workbook/xls_workbook.hpp"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/work_stopped.hpp"
#include "core/tabular/workbook/biff_records.hpp"
#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/workbook_limits.hpp"

namespace tavrel::tabular {

namespace {

namespace record {
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kExtendedFormat = 0x00E0;
constexpr std::uint16_t kSharedStrings = 0x00FC;
constexpr std::uint16_t kSheet = 0x0085;
}  // namespace record

constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kBiff5 = 0x0500;
constexpr std::uint16_t kGlobalsSubstream = 0x0005;
constexpr std::uint8_t kWorksheet = 0x00;
constexpr std::size_t kStopCheckRecords = 4096;
constexpr std::size_t kSmallestStringBytes = 3;  // a count and the flags

[[noreturn]] void unreadable() {
  failWorkbook(workbook_messages::kUnreadable);
}

void countStyle(std::size_t count) {
  // Asked before an item is added, so 65536 are accepted and the next one fails.
  if (count >= workbook_limits::kMaxStyles) failWorkbook(workbook_messages::kTooLarge);
}

// The items lie end to end in one text, as the XLSX reader keeps them.
SharedStrings sharedStringsOf(std::string_view body, BiffRecords& records) {
  ContinuedRecord sst(body, records);
  sst.u32();  // the strings' uses in the workbook
  const std::uint32_t unique = sst.u32();
  auto text = std::make_shared<std::string>();
  std::vector<SharedStrings::Item> items;
  // The count comes from the file, so the room reserved is also bound by the body: 3000 bytes
  // reserve at most 1001 items, and a string table continued in further records just grows the
  // vector.
  items.reserve(std::min<std::size_t>(unique, body.size() / kSmallestStringBytes + 1));
  for (std::uint32_t i = 0; i < unique; ++i) {
    if (sst.atEnd()) unreadable();  // fewer strings than counted
    const std::size_t offset = text->size();
    sst.appendString(*text, true);
    if (text->size() > workbook_limits::kMaxTextBytes) failWorkbook(workbook_messages::kTooLarge);
    // The limit just checked, 512 MiB, keeps both values within 32 bits.
    items.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(text->size() - offset)});
  }
  return SharedStrings(std::move(text), std::move(items));
}

}  // namespace

XlsWorkbook readXlsWorkbook(std::string_view stream, const std::stop_token& stop) {
  BiffRecords records(stream, 0);
  const auto bof = records.next();
  if (!bof || bof->type != record::kBof || biffU16(bof->body, 2) != kGlobalsSubstream) unreadable();
  XlsWorkbook workbook;
  const std::uint16_t version = biffU16(bof->body, 0);
  if (version != kBiff8 && version != kBiff5) unreadable();
  workbook.biff8 = version == kBiff8;
  std::vector<int> formatIds;
  std::vector<std::pair<int, std::string>> customCodes;
  std::size_t read = 0;
  for (auto next = records.next(); next && next->type != record::kEof; next = records.next()) {
    if (++read % kStopCheckRecords == 0) throwIfStopped(stop);
    const std::string_view body = next->body;
    switch (next->type) {
      case record::kFilePass:
        // Does not return, so the case cannot fall through to the next.
        failWorkbook(workbook_messages::kPasswordProtected);
      case record::kDateMode:
        workbook.dates = biffU16(body, 0) == 1 ? DateSystem::k1904 : DateSystem::k1900;
        break;
      case record::kCodePage:
        if (!workbook.biff8) workbook.byteText = CodePageText(biffU16(body, 0));
        break;
      case record::kFormat: {
        countStyle(customCodes.size());
        std::string code;
        if (workbook.biff8) {
          std::size_t at = 2;
          code = biffString(body, at);
        } else {  // a byte count and bytes
          // Uses the code page known so far, so a code page record takes effect only for the
          // formats after it.
          workbook.byteText.append(biffByteString(body, 2, 1), code);
        }
        customCodes.emplace_back(biffU16(body, 0), std::move(code));
        break;
      }
      case record::kExtendedFormat:
        countStyle(formatIds.size());
        // Cells name their style by its position among these records, so each one must be kept in
        // order, even a repeated one.
        formatIds.push_back(biffU16(body, 2));
        break;
      case record::kSharedStrings:
        workbook.strings = sharedStringsOf(body, records);
        break;
      case record::kSheet:
        // Only the first worksheet counts; other kinds of sheets before it are passed over. The
        // value is the stream offset of its BOF.
        if (!workbook.firstSheet && biffU8(body, 5) == kWorksheet) workbook.firstSheet = biffU32(body, 0);
        break;
      default:
        break;
    }
  }
  workbook.styles = CellStyles(formatIds, customCodes);
  return workbook;
}

}  // namespace tavrel::tabular
