#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What kind of data the headers suggest ("sales transactions", "financial records", …): the
// domain with the most keywords found in the lower-cased headers, the earlier on a tie;
// nothing when no keyword occurs.
std::optional<std::string> classifyDatasetDomain(const std::vector<std::string>& headers);

}  // namespace tavrel
