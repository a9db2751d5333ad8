/*
 * Feeds one part of the zip archive to an XML parser chunk by chunk, with the handler receiving
 * the events.
 */
#include "core/chat/workbook/xlsx_part.hpp"

#include "core/chat/workbook/xml_stream.hpp"
#include "core/chat/workbook/zip_archive.hpp"

namespace tavrel {

void parseXmlPart(ZipArchive& zip, std::string_view name, XmlHandler& handler) {
  XmlStream stream(handler);
  zip.read(name, [&stream](std::string_view chunk) { stream.feed(chunk); });
  stream.finish();
}

}  // namespace tavrel
