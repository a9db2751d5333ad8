/*
 * Collects the shared string table from XML events. Between the start and end of an "si" element,
 * events are passed on to item_, which gathers the text; the end of the element moves that text
 * into the table.
 */
#include "core/chat/workbook/xlsx_shared_strings.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "core/chat/workbook/workbook_failure.hpp"
#include "core/chat/workbook/workbook_limits.hpp"
#include "core/chat/workbook/xlsx_part.hpp"
#include "core/chat/workbook/xlsx_string_item.hpp"
#include "core/chat/workbook/xml_stream.hpp"

namespace tavrel {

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
        // Stays 0 when the count is not a number or does not fit, and nothing is reserved.
        std::uint64_t announced = 0;
        std::from_chars(count, count + std::strlen(count), announced);
        // At most 1 << 20 = 1048576 entries are reserved, whatever the count claims.
        strings_.reserve(std::min<std::uint64_t>(announced, kReserveAtMost));
      }
    }
  }
  void onEnd(const char* name) override {
    if (!inItem_) return;
    const auto local = localName(name);
    if (local != "si") return item_.end(local);
    inItem_ = false;
    // Checked before the push, so the table never exceeds the limit.
    if (strings_.size() >= workbook_limits::kMaxCells) failWorkbook(workbook_messages::kTooLarge);
    // An item without text is stored too, since leaving it out would shift the index of those
    // after it.
    strings_.push_back(item_.take());
  }
  void onText(std::string_view text) override {
    if (inItem_) item_.text(text);
  }

  // Moves the table out, so it is meant for one call after parsing.
  std::vector<std::string> take() { return std::move(strings_); }

 private:
  static constexpr std::uint64_t kReserveAtMost = 1 << 20;
  std::vector<std::string> strings_;
  StringItemText item_;
  bool inItem_ = false;
};

}  // namespace

std::vector<std::string> readSharedStrings(ZipArchive& zip, std::string_view part) {
  SharedStringsHandler handler;
  parseXmlPart(zip, part, handler);
  return handler.take();
}

}  // namespace tavrel
