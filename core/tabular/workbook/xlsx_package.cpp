/*
 * Finds the parts of an XLSX package by following its relationships instead of relying on fixed
 * paths. The package's root relationships lead to the workbook, the workbook's XML gives the sheet
 * order and date system, and the workbook's own relationships turn a sheet's id into a part name.
 * Each XML part is streamed through a small handler whose public fields are read once parsing is
 * done. A missing workbook or first worksheet fails the read, while absent shared strings or
 * styles come back as empty names.
 */
#include "core/tabular/workbook/xlsx_package.hpp"

#include <map>
#include <vector>

#include "core/tabular/workbook/hex_digit.hpp"
#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/xlsx_part.hpp"
#include "core/tabular/workbook/xml_stream.hpp"
#include "core/tabular/workbook/zip_archive.hpp"

namespace tavrel::tabular {

namespace {

// Used when the root relationships are absent or name no officeDocument.
constexpr std::string_view kDefaultWorkbook = "xl/workbook.xml";

struct Relationship {
  std::string type;
  std::string target;
};

// Relationship types differ between transitional and strict packages only before the last '/'.
bool hasType(const Relationship& relationship, std::string_view kind) {
  const std::string_view type = relationship.type;
  // The size check comes first so that the index of the '/' cannot wrap below zero. Requiring that
  // '/' keeps a longer type that merely ends in `kind` from matching.
  return type.size() > kind.size() && type.ends_with(kind) && type[type.size() - kind.size() - 1] == '/';
}

class RelationshipsHandler final : public XmlHandler {
 public:
  void onStart(const char* name, const char** attributes) override {
    if (localName(name) != "Relationship") return;
    const char* mode = attributeValue(attributes, "TargetMode");
    // An external target lies outside the package, so it cannot name a part.
    if (mode != nullptr && std::string_view(mode) == "External") return;
    const char* id = attributeValue(attributes, "Id");
    const char* type = attributeValue(attributes, "Type");
    const char* target = attributeValue(attributes, "Target");
    // Incomplete relationships are dropped, and of two with the same Id the first stays, because
    // try_emplace leaves an existing entry alone.
    if (id != nullptr && type != nullptr && target != nullptr)
      relationships_.try_emplace(id, Relationship{type, target});
  }
  void onEnd(const char*) override {}
  void onText(std::string_view) override {}

  std::map<std::string, Relationship, std::less<>> relationships_;
};

class WorkbookHandler final : public XmlHandler {
 public:
  void onStart(const char* name, const char** attributes) override {
    const auto local = localName(name);
    if (local == "sheet") {
      // Kept in document order, which later decides which worksheet is the first.
      if (const char* id = attributeValue(attributes, "id")) sheetIds_.emplace_back(id);
    } else if (local == "workbookPr") {
      const char* date1904 = attributeValue(attributes, "date1904");
      if (date1904 != nullptr && (std::string_view(date1904) == "1" || std::string_view(date1904) == "true"))
        dates_ = DateSystem::k1904;
    }
  }
  void onEnd(const char*) override {}
  void onText(std::string_view) override {}

  std::vector<std::string> sheetIds_;
  DateSystem dates_ = DateSystem::k1900;
};

std::map<std::string, Relationship, std::less<>> relationshipsOf(ZipArchive& zip, std::string_view source) {
  const auto slash = source.rfind('/');
  const std::string folder(slash == std::string_view::npos ? std::string_view()
                                                           : source.substr(0, slash + 1));
  const std::string file(slash == std::string_view::npos ? source : source.substr(slash + 1));
  // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty source, meaning the package
  // itself, gives "_rels/.rels".
  const std::string part = folder + "_rels/" + file + ".rels";
  RelationshipsHandler handler;
  if (zip.contains(part)) parseXmlPart(zip, part, handler);
  // A member is not moved implicitly on return, so without std::move the map would be copied.
  return std::move(handler.relationships_);
}

// "a%20b" becomes "a b"; a '%' without two hex digits after it stays as it is.
std::string percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
        hexDigitValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A relationship target as a part name: relative to the folder of `source` or absolute
// ("/xl/…"), with "." and ".." resolved and %-escapes decoded.
std::string resolvePartName(std::string_view source, std::string_view target) {
  std::string path;
  if (!target.empty() && target.front() == '/') {
    path = target.substr(1);
  } else {
    const auto slash = source.rfind('/');
    path = std::string(slash == std::string_view::npos ? std::string_view() : source.substr(0, slash + 1));
    path += target;
  }
  std::vector<std::string> segments;
  std::size_t start = 0;
  // With source "xl/workbook.xml" and target "../a/./b.xml", the path "xl/../a/./b.xml" is cut
  // into segments: "xl" is pushed and popped again, "." is skipped, and "a/b.xml" remains. A ".."
  // at the root has nothing to pop and is ignored.
  for (;;) {
    const auto end = path.find('/', start);
    const std::string segment =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      // Decoding after the cut keeps an escaped "%2F" inside its segment instead of splitting it.
      segments.push_back(percentDecoded(segment));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string name;
  for (const auto& segment : segments) name += (name.empty() ? "" : "/") + segment;
  return name;
}

}  // namespace

WorkbookParts locateWorkbookParts(ZipArchive& zip) {
  std::string workbook(kDefaultWorkbook);
  for (const auto& [id, relationship] : relationshipsOf(zip, "")) {
    if (hasType(relationship, "officeDocument")) {
      workbook = resolvePartName("", relationship.target);
      break;
    }
  }
  if (!zip.contains(workbook)) failWorkbook(workbook_messages::kUnreadable);
  WorkbookHandler sheets;
  parseXmlPart(zip, workbook, sheets);
  const auto relationships = relationshipsOf(zip, workbook);

  WorkbookParts parts;
  parts.dates = sheets.dates_;
  // Chart sheets and the like hold no cells: the first sheet with cells is the first worksheet.
  for (const auto& id : sheets.sheetIds_) {
    // The first id that leads to a worksheet settles the choice: if its part turns out to be
    // missing, the read fails below and no later sheet is tried.
    const auto found = relationships.find(id);
    if (found != relationships.end() && hasType(found->second, "worksheet")) {
      parts.firstSheet = resolvePartName(workbook, found->second.target);
      break;
    }
  }
  for (const auto& [id, relationship] : relationships) {
    // The map iterates in order of id, so among several candidates the one with the smallest id as
    // text wins.
    if (hasType(relationship, "sharedStrings") && parts.sharedStrings.empty())
      parts.sharedStrings = resolvePartName(workbook, relationship.target);
    else if (hasType(relationship, "styles") && parts.styles.empty())
      parts.styles = resolvePartName(workbook, relationship.target);
  }
  if (parts.firstSheet.empty() || !zip.contains(parts.firstSheet))
    failWorkbook(workbook_messages::kUnreadable);
  // A dangling name is cleared, so callers need only test for empty before reading the part.
  if (!parts.sharedStrings.empty() && !zip.contains(parts.sharedStrings)) parts.sharedStrings.clear();
  if (!parts.styles.empty() && !zip.contains(parts.styles)) parts.styles.clear();
  return parts;
}

}  // namespace tavrel::tabular
