/*
 * Looks up number format codes by built-in id in a constant table and builds the three default
 * formats from entries of that same table. A change to one of those entries therefore changes both
 * what the id shows and the matching default. The default formats are created on first use and
 * then shared by reference for the rest of the program, while the codes are views of string
 * literals that need no owner.
 */
#include "core/tabular/workbook/builtin_formats.hpp"

#include <array>

#include "core/tabular/workbook/number_format.hpp"

namespace tavrel::tabular {

namespace {

// Shared by id 14 and the other ids that show a plain date, such as 27 to 31 and 50 to 54, so one
// edit here changes them together with the default date format.
constexpr std::string_view kShortDate = "m/d/yyyy";
// This and the next two ids are positions in kCodes, so they must keep pointing at the intended
// entries if the table changes.
constexpr int kShortDateId = 14;
// Id 21 has seconds; its neighbour 20 stops at minutes.
constexpr int kTimeId = 21;
// The code at 22 stops at minutes, so a date with a time of day shows no seconds by default.
constexpr int kDateTimeId = 22;

constexpr std::array<std::string_view, 59> kCodes = {
    "General",                                                                // 0
    "0",                                                                      // 1
    "0.00",                                                                   // 2
    "#,##0",                                                                  // 3
    "#,##0.00",                                                               // 4
    "\"$\"#,##0_);\\(\"$\"#,##0\\)",                                          // 5
    "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)",                                     // 6
    "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)",                                    // 7
    "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)",                               // 8
    "0%",                                                                     // 9
    "0.00%",                                                                  // 10
    "0.00E+00",                                                               // 11
    "# ?/?",                                                                  // 12
    "# ?\?/?\?",                                                              // 13
    kShortDate,                                                               // 14
    "d-mmm-yy",                                                               // 15
    "d-mmm",                                                                  // 16
    "mmm-yy",                                                                 // 17
    "h:mm AM/PM",                                                             // 18
    "h:mm:ss AM/PM",                                                          // 19
    "h:mm",                                                                   // 20
    "h:mm:ss",                                                                // 21
    "m/d/yyyy h:mm",                                                          // 22
    "General",                                                                // 23
    "General",                                                                // 24
    "General",                                                                // 25
    "General",                                                                // 26
    kShortDate,                                                               // 27
    kShortDate,                                                               // 28
    kShortDate,                                                               // 29
    kShortDate,                                                               // 30
    kShortDate,                                                               // 31
    "h:mm",                                                                   // 32
    "h:mm:ss",                                                                // 33
    "h:mm AM/PM",                                                             // 34
    "h:mm:ss AM/PM",                                                          // 35
    kShortDate,                                                               // 36
    "#,##0_);(#,##0)",                                                        // 37
    "#,##0_);[Red](#,##0)",                                                   // 38
    "#,##0.00_);(#,##0.00)",                                                  // 39
    "#,##0.00_);[Red](#,##0.00)",                                             // 40
    "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)",                          // 41
    "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)",           // 42
    "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"?\?_);_(@_)",                 // 43
    "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"?\?_);_(@_)",  // 44
    "mm:ss",                                                                  // 45
    "[h]:mm:ss",                                                              // 46
    "mmss.0",                                                                 // 47
    "##0.0E+0",                                                               // 48
    "@",                                                                      // 49
    kShortDate,                                                               // 50
    kShortDate,                                                               // 51
    kShortDate,                                                               // 52
    kShortDate,                                                               // 53
    kShortDate,                                                               // 54
    "h:mm AM/PM",                                                             // 55
    "h:mm:ss AM/PM",                                                          // 56
    kShortDate,                                                               // 57
    kShortDate,                                                               // 58
};

}  // namespace

// The returned view stays valid for the whole program because it refers to a string literal.
std::string_view builtinFormatCode(int id) {
  // The size is cast to int so that the comparison stays signed; -1 and 59 both give "General",
  // while 58 is the last id looked up.
  if (id < 0 || id >= static_cast<int>(kCodes.size())) return "General";
  return kCodes[static_cast<std::size_t>(id)];
}

// The local static is built once, on the first call, and that initialization is thread-safe; later
// calls return the same object without building the format again.
const NumberFormat& defaultDateFormat() {
  static const NumberFormat format(builtinFormatCode(kShortDateId));
  return format;
}

// Shared in the same way; id 21 resolves to h:mm:ss.
const NumberFormat& defaultTimeFormat() {
  static const NumberFormat format(builtinFormatCode(kTimeId));
  return format;
}

// Id 22 resolves to m/d/yyyy h:mm, a single code covering both parts, so this format is not put
// together from the other two defaults.
const NumberFormat& defaultDateTimeFormat() {
  static const NumberFormat format(builtinFormatCode(kDateTimeId));
  return format;
}

}  // namespace tavrel::tabular
