#include "core/tabular/workbook/xlsx_shared_strings.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "core/base/utf8_text.hpp"
#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/workbook_limits.hpp"
#include "core/tabular/workbook/xlsx_part.hpp"
#include "core/tabular/workbook/xlsx_string_item.hpp"
#include "core/tabular/workbook/xml_stream.hpp"
#include "core/tabular/workbook/zip_archive.hpp"

namespace tavrel::tabular {

namespace {

class SharedStringsHandler final : public XmlHandler {
 public:
  void onStart(const char* name, const char** attributes) override {
    const auto local = localName(name);
    if (inItem_) return item_.start(local);
    if (local == "si") {
      inItem_ = true;
    } else if (local == "sst") {
      // The announced count only sizes the table; a false one costs nothing.
      if (const char* count = attributeValue(attributes, "uniqueCount")) {
        std::uint64_t announced = 0;
        std::from_chars(count, count + std::strlen(count), announced);
        items_.reserve(std::min<std::uint64_t>(announced, kReserveAtMost));
      }
    }
  }
  void onEnd(const char* name) override {
    if (!inItem_) return;
    const auto local = localName(name);
    if (local != "si") return item_.end(local);
    inItem_ = false;
    if (items_.size() >= workbook_limits::kMaxCells) failWorkbook(workbook_messages::kTooLarge);
    const std::string item = item_.take();
    const std::size_t offset = text_.size();
    text_ += isValidUtf8(item) ? item : toValidUtf8(item);
    if (text_.size() > UINT32_MAX) failWorkbook(workbook_messages::kTooLarge);
    items_.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(text_.size() - offset)});
  }
  void onText(std::string_view text) override {
    if (inItem_) item_.text(text);
  }

  // Room for the items' text, which is rarely longer than the part, and for the items, guessed
  // from the part's size until the part announces their count. Room not written to costs
  // address space only, while a buffer that grows leaves the memory it moved from behind.
  void reserveFor(std::uint64_t partBytes) {
    text_.reserve(std::min<std::uint64_t>(partBytes, workbook_limits::kMaxTextBytes));
    items_.reserve(std::min<std::uint64_t>(partBytes / kItemBytesAtLeast, kReserveAtMost));
  }

  SharedStrings take() {
    return SharedStrings(std::make_shared<const std::string>(std::move(text_)), std::move(items_));
  }

 private:
  static constexpr std::uint64_t kReserveAtMost = 1 << 20;
  static constexpr std::uint64_t kItemBytesAtLeast = 16;  // "<si><t>ab</t></si>", about
  std::string text_;
  std::vector<SharedStrings::Item> items_;
  StringItemText item_;
  bool inItem_ = false;
};

}  // namespace

SharedStrings readSharedStrings(ZipArchive& zip, std::string_view part) {
  SharedStringsHandler handler;
  handler.reserveFor(zip.inflatedSize(part));
  parseXmlPart(zip, part, handler);
  return handler.take();
}

}  // namespace tavrel::tabular
