// libFuzzer target for the XLS reader. An input that starts like a compound file is read as it
// is; any other input is the workbook stream (BIFF8 records) of an otherwise valid compound file.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/tabular/workbook/workbook_reader.hpp"
#include "tests/unit/tabular/workbook/xls_fixture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string bytes = input.starts_with("\xD0\xCF\x11\xE0")
                                ? std::string(input)
                                : tavrel::test::compoundFileOf({{"Workbook", std::string(input)}});
  try {
    tavrel::tabular::readWorkbookFirstSheet(bytes, "fuzz.xls");
  } catch (const tavrel::tabular::WorkbookError&) {
  }
  return 0;
}
