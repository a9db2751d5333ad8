#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The buttons of the empty chat page: built from the names of the first three data sources
// when there are any, else from the workspace description when there is one, else the five
// defaults.
std::vector<std::string> suggestedPrompts(const std::vector<std::string>& sourceNames,
                                          std::string_view description);

// The empty page's heading, personalised when the company name is known.
std::string greetingHeading(std::string_view companyName);

}  // namespace tavrel
