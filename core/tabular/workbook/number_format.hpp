#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/tabular/workbook/serial_date.hpp"

namespace tavrel::tabular {

struct FormatSection;

// A spreadsheet number format code ("#,##0.00", "m/d/yyyy", "[h]:mm", "0.0,,\"M\"",
// "[Red][<0]-0;0", …), parsed once into its sections and then rendered for any number of
// cells as the en-US display text. Parsing never fails: what it cannot read shows as literal
// text.
class NumberFormat {
 public:
  explicit NumberFormat(std::string_view code);
  NumberFormat(NumberFormat&&) noexcept;
  NumberFormat& operator=(NumberFormat&&) noexcept;
  ~NumberFormat();

  void appendNumber(double value, DateSystem dates, std::string& out) const;
  void appendText(std::string_view text, std::string& out) const;

  std::string formatNumber(double value, DateSystem dates = DateSystem::k1900) const;
  std::string formatText(std::string_view text) const;

  // Numbers show as General (the General format itself, or a text-only format such as "@").
  bool isGeneral() const { return general_; }
  // appendText adds the text as it is (no text section, or one that is just "@").
  bool showsTextUnchanged() const { return textUnchanged_; }

 private:
  const FormatSection* sectionFor(double value, bool& showMinus) const;

  std::vector<FormatSection> sections_;  // for numbers
  std::vector<FormatSection> text_;      // none, or the one section for text
  bool general_ = false;
  bool conditional_ = false;
  bool textUnchanged_ = true;
};

}  // namespace tavrel::tabular
