/*
 * Checks the prompts offered for a new chat and the greeting above them. suggestedPrompts tries
 * the data source names first, then the business description, then a fixed list, and the table
 * walks through that order with blank input at every stage. Both functions are compared by exact
 * text, so a change of wording must be made here too.
 */
#include "core/chat/suggested_prompts.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Prompts = std::vector<std::string>;

TEST(SuggestedPrompts, NameTheFirstSourcesElseTheDescriptionElseTheDefaults) {
  struct Case {
    const char* name;
    std::vector<std::string> sources;
    std::string description;
    Prompts want;
  };
  const Prompts defaults{"How many orders did we have last month?", "Summarise my data sources",
                         "Create a report from my latest sales data", "What's our plan and billing status?",
                         "Invite a team member by email"};
  // Fills the limit exactly, so the cut falls right before the two-byte é and nothing of the tail
  // is left.
  const std::string ninety(90, 'd');
  // With two usable names, only the comparison prompt lists both, and the others use the first.
  // Blank names still take up places: after three of them "Fourth" is not considered and the
  // defaults apply. "  ?! " is nothing but space and end punctuation, so it counts as no
  // description.
  for (const auto& [name, sources, description, want] : std::vector<Case>{
           {"one source",
            {"Orders"},
            "ignored",
            {"Summarise Orders and highlight what needs attention", "What has changed recently in Orders?",
             "Compare performance across Orders", "Create a concise report from my Orders data"}},
           {"empty names left out of the first three",
            {"", "Orders", "Stock", "Fourth"},
            "",
            {"Summarise Orders and highlight what needs attention", "What has changed recently in Orders?",
             "Compare performance across Orders and Stock", "Create a concise report from my Orders data"}},
           {"only the first three count", {"", "", "", "Fourth"}, "", defaults},
           {"description",
            {},
            "  We sell bikes!!!  ",
            {"What should a business like mine monitor first?",
             "Help me connect the data systems that matter for We sell bikes",
             "What can you tell me about the data I upload?",
             "Create a first business performance briefing"}},
           {"description cut at 90 characters",
            {},
            ninety + "é tail.?",
            {"What should a business like mine monitor first?",
             "Help me connect the data systems that matter for " + ninety,
             "What can you tell me about the data I upload?",
             "Create a first business performance briefing"}},
           {"blank description", {}, "  ?! ", defaults},
           {"nothing", {}, "", defaults},
       })
    EXPECT_EQ(suggestedPrompts(sources, description), want) << name;
}

TEST(GreetingHeading, NamesTheCompanyWhenKnown) {
  EXPECT_EQ(greetingHeading("Acme"), "What should we look at for Acme today?");
  EXPECT_EQ(greetingHeading(""), "How can I help you today?");
}

}  // namespace
}  // namespace tavrel
