// libFuzzer target: any format code, any number, both date systems, and a text value.
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/tabular/workbook/number_format.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  double value = 0;
  if (size < sizeof value) return 0;
  std::memcpy(&value, data, sizeof value);
  const std::string_view code(reinterpret_cast<const char*>(data) + sizeof value, size - sizeof value);
  const tavrel::tabular::NumberFormat format(code);
  format.formatNumber(value, tavrel::tabular::DateSystem::k1900);
  format.formatNumber(value, tavrel::tabular::DateSystem::k1904);
  format.formatText("text");
  return 0;
}
