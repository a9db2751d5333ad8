#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct UConverter;

namespace tavrel::tabular {

// Text of one byte a character in a Windows code page, as the CODEPAGE record of an Excel 5 or
// 95 workbook names it (1252 when it names none, or one that is not known), turned into UTF-8.
class CodePageText {
 public:
  explicit CodePageText(std::uint16_t codePage = 1252);

  void append(std::string_view bytes, std::string& out) const;

 private:
  struct Closer {
    void operator()(UConverter* converter) const;
  };
  std::unique_ptr<UConverter, Closer> converter_;
};

}  // namespace tavrel::tabular
