/*
 * Pins down three ways to write a double as text: in full, with a set number of decimals, and in
 * the signs of a locale. Each test walks a table and prints the failing input, so a new case is
 * one more row.
 */
#include "core/base/number_text.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(NumberText, PlainAndFixed) {
  struct Plain {
    double value;
    const char* text;
  };
  // 0.1 + 0.2 is a different double from 0.3, so its text needs all seventeen digits to tell them
  // apart.
  for (auto [value, text] : std::initializer_list<Plain>{{69.9, "69.9"},
                                                         {100, "100"},
                                                         {0.1 + 0.2, "0.30000000000000004"},
                                                         {-0.0, "0"},
                                                         {1250000, "1250000"}})
    EXPECT_EQ(plainNumberText(value), text) << value;

  // Halves go away from zero, decided on the number's exact value.
  struct Fixed {
    double value;
    int digits;
    const char* text;
  };
  // 1.25 is stored exactly, a true half, and goes up to 1.3; 1.005 is stored slightly below that
  // value, so it gives 1.00. A result that rounds to zero loses its minus sign.
  for (auto [value, digits, text] : std::initializer_list<Fixed>{{1.25, 1, "1.3"},
                                                                 {2.5, 0, "3"},
                                                                 {0.5, 0, "1"},
                                                                 {-2.5, 0, "-3"},
                                                                 {1.005, 2, "1.00"},
                                                                 {999.5, 0, "1000"},
                                                                 {9.96, 1, "10.0"},
                                                                 {-0.04, 1, "0.0"},
                                                                 {1.5, 0, "2"}})
    EXPECT_EQ(fixedNumberText(value, digits), text) << value << " " << digits;
}

TEST(NumberText, InTheUsersNumberFormat) {
  struct Case {
    double value;
    const char* locale;
    const char* text;
  };
  // An empty or malformed locale gives the en-US form instead of an error. Decimals stop at three,
  // so 0.12345 becomes 0.123.
  for (auto [value, locale, text] : std::initializer_list<Case>{{1234567.891, "en-US", "1,234,567.891"},
                                                                {1234.5, "de-DE", "1.234,5"},
                                                                {0.12345, "en-US", "0.123"},
                                                                {1500, "", "1,500"},
                                                                {1500, "not a locale!", "1,500"}})
    EXPECT_EQ(localeNumberText(value, locale), text) << value << " " << locale;
}

}  // namespace
}  // namespace tavrel
