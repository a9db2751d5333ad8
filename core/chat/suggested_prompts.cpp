/*
 * Words the prompts and the heading from what is known of the workspace, keeping no state between
 * calls. Source names take precedence, and the description is looked at only when no usable name
 * is left.
 */
#include "core/chat/suggested_prompts.hpp"

#include <algorithm>

#include "core/base/utf8_text.hpp"
#include "core/base/white_space.hpp"

namespace tavrel {
namespace {

constexpr std::size_t kSourcesNamed = 3;
constexpr std::size_t kDescriptionCharacters = 90;

// The description as a prompt quotes it: trimmed, without the run of ".", "!" and "?" at its
// end, cut to its first 90 characters.
std::string quotedDescription(std::string_view description) {
  auto text = trimWhiteSpace(description);
  // "We sell shoes..." becomes "We sell shoes". A description made up of such marks alone ends up
  // empty, and the caller then falls back to the defaults.
  while (!text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?'))
    text.remove_suffix(1);
  // The cut comes last, so the removed marks and outer white space do not count towards the 90
  // characters.
  return std::string(firstCharacters(text, kDescriptionCharacters));
}

}  // namespace

std::vector<std::string> suggestedPrompts(const std::vector<std::string>& sourceNames,
                                          std::string_view description) {
  std::vector<std::string> names;
  // An empty name still uses up one of the three places looked at, so {"", "Shop", "Ads", "Mail"}
  // gives "Shop" and "Ads".
  for (std::size_t i = 0; i < std::min(sourceNames.size(), kSourcesNamed); ++i)
    if (!sourceNames[i].empty()) names.push_back(sourceNames[i]);
  if (!names.empty()) {
    const auto& first = names.front();
    // "Shop" alone stays "Shop"; with "Ads" next it becomes "Shop and Ads".
    const auto firstTwo = names.size() > 1 ? first + " and " + names[1] : first;
    return {"Summarise " + first + " and highlight what needs attention",
            "What has changed recently in " + first + "?", "Compare performance across " + firstTwo,
            "Create a concise report from my " + first + " data"};
  }
  if (const auto quoted = quotedDescription(description); !quoted.empty())
    return {"What should a business like mine monitor first?",
            "Help me connect the data systems that matter for " + quoted,
            "What can you tell me about the data I upload?", "Create a first business performance briefing"};
  return {"How many orders did we have last month?", "Summarise my data sources",
          "Create a report from my latest sales data", "What's our plan and billing status?",
          "Invite a team member by email"};
}

std::string greetingHeading(std::string_view companyName) {
  if (companyName.empty()) return "How can I help you today?";
  return "What should we look at for " + std::string(companyName) + " today?";
}

}  // namespace tavrel
