/*
 * Turns the styles part into a table from style index to parsed number format. The handler gathers
 * format ids and custom codes while the XML streams past, and the CellStyles constructor joins
 * them afterwards, so the two sections may come in either order. Styles that share an id share one
 * parsed format.
 */
#include "core/tabular/workbook/xlsx_styles.hpp"

#include <charconv>
#include <cstring>
#include <map>
#include <string>

#include "core/tabular/workbook/builtin_formats.hpp"
#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/workbook_limits.hpp"
#include "core/tabular/workbook/xlsx_part.hpp"
#include "core/tabular/workbook/xml_stream.hpp"

namespace tavrel::tabular {

namespace {

int formatIdOf(const char** attributes) {
  const char* id = attributeValue(attributes, "numFmtId");
  int value = 0;
  // A missing, non-numeric or out-of-range id leaves the value at 0, as from_chars does not write
  // on failure.
  if (id != nullptr) std::from_chars(id, id + std::strlen(id), value);
  return value;
}

class StylesHandler final : public XmlHandler {
 public:
  void onStart(const char* name, const char** attributes) override {
    const auto local = localName(name);
    if (local == "numFmts") {
      inFormats_ = true;
    } else if (local == "cellXfs") {
      inCellStyles_ = true;
    } else if (inFormats_ && local == "numFmt") {
      const char* code = attributeValue(attributes, "formatCode");
      countStyle(customCodes_.size());
      customCodes_.emplace_back(formatIdOf(attributes), code != nullptr ? code : "General");
    } else if (inCellStyles_ && local == "xf") {
      // The position in this list is the style index that cells refer to, so each xf must be
      // pushed, even one without a usable id. An xf outside cellXfs is skipped, or it would shift
      // the indexes.
      countStyle(formatIds_.size());
      formatIds_.push_back(formatIdOf(attributes));
    }
  }
  void onEnd(const char* name) override {
    const auto local = localName(name);
    if (local == "numFmts") inFormats_ = false;
    if (local == "cellXfs") inCellStyles_ = false;
  }
  void onText(std::string_view) override {}

  CellStyles take() const { return CellStyles(formatIds_, customCodes_); }

 private:
  static void countStyle(std::size_t count) {
    if (count >= workbook_limits::kMaxStyles) failWorkbook(workbook_messages::kTooLarge);
  }

  std::vector<int> formatIds_;
  std::vector<std::pair<int, std::string>> customCodes_;
  bool inFormats_ = false;
  bool inCellStyles_ = false;
};

}  // namespace

CellStyles::CellStyles() : CellStyles({}, {}) {}

CellStyles::CellStyles(const std::vector<int>& formatIds,
                       const std::vector<std::pair<int, std::string>>& customCodes) {
  formats_.push_back(std::make_unique<NumberFormat>("General"));
  general_ = formats_.back().get();
  std::map<int, std::string_view> codes;
  // The views point into `customCodes`, which outlives this map. When an id is declared twice, the
  // last code wins.
  for (const auto& [id, code] : customCodes) codes.insert_or_assign(id, code);
  std::map<int, const NumberFormat*> parsed;
  byStyle_.reserve(formatIds.size());
  for (const int id : formatIds) {
    // For ids {14, 0, 14} the third lookup finds the first entry, so two formats are parsed and
    // byStyle_ holds three pointers. The pointers stay valid while formats_ grows because each
    // format has its own allocation.
    auto [at, fresh] = parsed.try_emplace(id, nullptr);
    if (fresh) {
      const auto custom = codes.find(id);
      formats_.push_back(
          std::make_unique<NumberFormat>(custom != codes.end() ? custom->second : builtinFormatCode(id)));
      at->second = formats_.back().get();
    }
    byStyle_.push_back(at->second);
  }
}

CellStyles readCellStyles(ZipArchive& zip, std::string_view part) {
  StylesHandler handler;
  parseXmlPart(zip, part, handler);
  return handler.take();
}

}  // namespace tavrel::tabular
