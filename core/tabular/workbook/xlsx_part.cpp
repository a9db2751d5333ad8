/*
 * Connects the archive to the XML parser chunk by chunk, so the part is never held whole here;
 * finish() must follow the last chunk.
 */
#include "core/tabular/workbook/xlsx_part.hpp"

#include "core/tabular/workbook/xml_stream.hpp"
#include "core/tabular/workbook/zip_archive.hpp"

namespace tavrel::tabular {

void parseXmlPart(ZipArchive& zip, std::string_view name, XmlHandler& handler) {
  XmlStream stream(handler);
  zip.read(name, [&stream](std::string_view chunk) { stream.feed(chunk); });
  stream.finish();
}

}  // namespace tavrel::tabular
