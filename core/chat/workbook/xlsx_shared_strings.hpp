#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

class ZipArchive;

// The shared string table of the workbook, read once; cells refer to it by index.
std::vector<std::string> readSharedStrings(ZipArchive& zip, std::string_view part);

}  // namespace tavrel
