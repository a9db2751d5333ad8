#pragma once
#include <string_view>

namespace tavrel::tabular {

class NumberFormat;

// The format code of a built-in number format id as an en-US spreadsheet shows it (ids 0–49
// and the East Asian date and time ids 50–58, mapped to their en-US counterparts); "General"
// for an id that has none.
std::string_view builtinFormatCode(int id);

// How a date, a time and a date with a time of day show when no number format says otherwise:
// m/d/yyyy, h:mm:ss and m/d/yyyy h:mm.
const NumberFormat& defaultDateFormat();
const NumberFormat& defaultTimeFormat();
const NumberFormat& defaultDateTimeFormat();

}  // namespace tavrel::tabular
