/*
 * Builds small XLSX packages in memory, so tests need no files on disk. A fixture holds fragments
 * of XML; bytes() wraps them in a fixed set of parts, lays extraParts over these and hands the map
 * to zipOf, which packs it with libzip and returns the archive as a string. The fragments go in
 * unescaped, so a test can also write malformed XML.
 */
#pragma once
#include <zip.h>

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrel::test {

// A minimal workbook whose first sheet has `sheetData` (the XML inside <sheetData>), plus
// optional shared strings (the <si> items), styles (the XML inside <styleSheet>) and XML after
// </sheetData> (merged cells). `extraParts` replace or add parts.
struct XlsxFixture {
  std::string sheetData;
  std::string sharedStrings;
  std::string styles;
  std::string afterSheetData;
  // A whole element placed before <sheets>, such as <workbookPr date1904="1"/>, not just its inner
  // XML.
  std::string workbookPr;
  // Keyed by the full name in the archive, such as "xl/workbook.xml".
  std::map<std::string, std::string> extraParts;
  // Parts stored, not compressed: cheaper to build where many workbooks are made.
  bool stored = false;

  std::string bytes() const;
};

// A ZIP archive of the given parts, built in memory; `stored` parts are not compressed.
inline std::string zipOf(const std::map<std::string, std::string>& parts, bool stored = false) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  // Closing the archive drops its reference to the buffer; this second one keeps the buffer alive
  // to be read afterwards.
  zip_source_keep(target);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open_from_source");
  for (const auto& [name, content] : parts) {
    // The last argument 0 leaves the bytes owned by `parts`: libzip reads them only in zip_close,
    // so they must outlive that call.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error("zip_file_add");
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 6);
  }
  // The parts are compressed and written here, not in zip_file_add.
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  // The buffer now holds the finished archive; its end position gives the size to allocate before
  // reading from the start.
  zip_source_open(target);
  zip_source_seek(target, 0, SEEK_END);
  std::string bytes(static_cast<std::size_t>(zip_source_tell(target)), '\0');
  zip_source_seek(target, 0, SEEK_SET);
  zip_source_read(target, bytes.data(), bytes.size());
  zip_source_close(target);
  zip_source_free(target);
  return bytes;
}

inline std::string XlsxFixture::bytes() const {
  const std::string ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // The parts form a chain: _rels/.rels leads to the workbook, whose r:id "rId1" is looked up in
  // its own relationships. Targets there are relative to xl/, so "worksheets/sheet1.xml" means
  // xl/worksheets/sheet1.xml.
  std::map<std::string, std::string> parts = {
      {"[Content_Types].xml",
       R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
      {"_rels/.rels",
       R"(<?xml version="1.0" encoding="UTF-8"?>)"
       R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
       R"(<Relationship Id="rId1" Type=")" +
           rel + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
      {"xl/workbook.xml", R"(<?xml version="1.0" encoding="UTF-8"?><workbook )" + ns + " xmlns:r=\"" + rel +
                              "\">" + workbookPr +
                              R"(<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
       R"(<Relationship Id="rId1" Type=")" +
           rel +
           R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
           R"(<Relationship Id="rId2" Type=")" +
           rel +
           R"(/sharedStrings" Target="sharedStrings.xml"/>)"
           R"(<Relationship Id="rId3" Type=")" +
           rel + R"(/styles" Target="styles.xml"/></Relationships>)"},
      {"xl/worksheets/sheet1.xml", R"(<?xml version="1.0" encoding="UTF-8"?><worksheet )" + ns +
                                       "><sheetData>" + sheetData + "</sheetData>" + afterSheetData +
                                       "</worksheet>"},
      {"xl/sharedStrings.xml", "<sst " + ns + ">" + sharedStrings + "</sst>"},
      {"xl/styles.xml", "<styleSheet " + ns + ">" + styles + "</styleSheet>"},
  };
  // Applied last, so that a part with the same name wins over the fixed one.
  for (const auto& [name, content] : extraParts) parts[name] = content;
  return zipOf(parts, stored);
}

}  // namespace tavrel::test
