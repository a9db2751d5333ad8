#pragma once
#include <string_view>

namespace tavrel::tabular {

class XmlHandler;
class ZipArchive;

// Streams one XML part of the package through `handler`.
void parseXmlPart(ZipArchive& zip, std::string_view name, XmlHandler& handler);

}  // namespace tavrel::tabular
