#pragma once
#include <string>

namespace tavrel {

// Appends `value` as the General number format shows it in a standard-width cell: at most 11
// characters besides the sign, and scientific notation (6 significant digits) for magnitudes
// below 1E-04 or of 12 integer digits and more.
void appendGeneral(double value, std::string& out);

}  // namespace tavrel
