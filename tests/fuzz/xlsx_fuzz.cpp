// libFuzzer target for the workbook reader. An input that starts like a ZIP or a compound file is
// read as it is; any other input is the first sheet's XML, then after a NUL byte the styles and
// after another the shared strings, packed into an otherwise valid workbook.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/tabular/workbook/workbook_reader.hpp"
#include "tests/unit/tabular/workbook/xlsx_fixture.hpp"

namespace {

std::string_view nextPart(std::string_view& input) {
  const auto end = input.find('\0');
  const std::string_view part = input.substr(0, end);
  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string bytes;
  if (input.starts_with("PK") || input.starts_with("\xD0\xCF\x11\xE0")) {
    bytes = input;
  } else {
    tavrel::test::XlsxFixture fixture{.stored = true};
    fixture.extraParts["xl/worksheets/sheet1.xml"] = nextPart(input);
    fixture.extraParts["xl/styles.xml"] = nextPart(input);
    fixture.extraParts["xl/sharedStrings.xml"] = nextPart(input);
    bytes = fixture.bytes();
  }
  try {
    tavrel::tabular::readWorkbookFirstSheet(bytes, "fuzz.xlsx");
  } catch (const tavrel::tabular::WorkbookError&) {
  }
  return 0;
}
