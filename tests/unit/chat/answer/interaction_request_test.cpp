/*
 * Checks how loosely shaped JSON becomes the fixed shapes that the chat's cards are drawn from.
 * interactionRequestOf settles the kind, question, options and integration of a request, which
 * interactionCardView then titles and isSecureSetup classifies. decisionCardView handles a
 * different record, whose options carry ids, and marks which option is suggested and which one
 * cancels. Many checks compare whole JSON values, so a field added to a result fails them until
 * the expected value has it too.
 */
#include "core/chat/interaction/interaction_request.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(InteractionRequestOf, NormalisesTheAgentsRequest) {
  json ten = json::array();
  for (int i = 1; i <= 10; ++i) ten.push_back("Option " + std::to_string(i));
  // One event covers three repairs: an unknown kind becomes "choice", an empty question gets the
  // default one, and ten options are cut to the first eight.
  const auto request = interactionRequestOf({{"kind", "survey"}, {"question", ""}, {"options", ten}});
  EXPECT_EQ(request["kind"], "choice");
  EXPECT_EQ(request["question"], "What would you like me to do next?");
  // The test must stop here when the size is wrong, because the request is const and indexing a
  // const JSON array past its end is undefined.
  ASSERT_EQ(request["options"].size(), 8u);
  EXPECT_EQ(request["options"][7], "Option 8");
  // The event has no integration, yet the key must exist with a null value, since code that reads
  // a missing key of a const JSON object has undefined behaviour.
  EXPECT_TRUE(request["integration"].is_null());

  struct Case {
    json event;
    json want;
  };
  // Numbers and booleans turn into text, so the option 2 becomes "2" and the question 42 becomes
  // "42". Options that are not an array become an empty list, and an event that is not even an
  // object still yields a complete request.
  for (const auto& [event, want] : std::initializer_list<Case>{
           {{{"kind", "approval"}, {"question", "Delete it?"}, {"options", {"Yes", 2, true}}},
            {{"kind", "approval"},
             {"question", "Delete it?"},
             {"options", {"Yes", "2", "true"}},
             {"integration", nullptr}}},
           {{{"kind", "text"}, {"question", 42}, {"options", "Yes"}},
            {{"kind", "text"}, {"question", "42"}, {"options", json::array()}, {"integration", nullptr}}},
           {{{"kind", "integration_setup"},
             {"question", "Connect Sage"},
             {"integration", {{"name", "Sage"}}}},
            {{"kind", "integration_setup"},
             {"question", "Connect Sage"},
             {"options", json::array()},
             {"integration", {{"name", "Sage"}}}}},
           {{{"kind", 3}},
            {{"kind", "choice"},
             {"question", "What would you like me to do next?"},
             {"options", json::array()},
             {"integration", nullptr}}},
           {"not a record",
            {{"kind", "choice"},
             {"question", "What would you like me to do next?"},
             {"options", json::array()},
             {"integration", nullptr}}},
       })
    EXPECT_EQ(interactionRequestOf(event), want) << event.dump();
}

TEST(InteractionCardView, TitlesTheRequest) {
  EXPECT_EQ(interactionCardView({{"kind", "approval"}, {"question", "Send it?"}, {"options", {"Yes", "No"}}}),
            (json{{"form", false},
                  {"title", "Confirmation needed"},
                  {"question", "Send it?"},
                  {"options", {"Yes", "No"}}}));
  // The unknown kind "other" is in the list to show that the general title is the fallback, not a
  // title tied to certain kinds.
  for (const auto* kind : {"choice", "text", "integration_setup", "other"})
    EXPECT_EQ(interactionCardView({{"kind", kind}, {"question", "Which?"}})["title"], "A quick question")
        << kind;
  // The card fills in a missing question itself, so it also works for a request that did not pass
  // through interactionRequestOf.
  EXPECT_EQ(interactionCardView({{"kind", "text"}})["question"], "What would you like me to do next?");
}

TEST(IsSecureSetup, NeedsIntegrationValues) {
  struct Case {
    json interaction;
    bool secure;
  };
  // Both conditions must hold: the kind is integration_setup and the integration is an object. An
  // empty object is enough, so it is the type that counts and not the contents, while null, a
  // string or a missing key fails.
  for (const auto& [interaction, secure] : std::initializer_list<Case>{
           {{{"kind", "integration_setup"}, {"integration", {{"name", "Sage"}}}}, true},
           {{{"kind", "integration_setup"}, {"integration", json::object()}}, true},
           {{{"kind", "integration_setup"}, {"integration", nullptr}}, false},
           {{{"kind", "integration_setup"}, {"integration", "Sage"}}, false},
           {{{"kind", "integration_setup"}}, false},
           {{{"kind", "approval"}, {"integration", {{"name", "Sage"}}}}, false},
       })
    EXPECT_EQ(isSecureSetup(interaction), secure) << interaction.dump();
}

TEST(DecisionCardView, SuggestsTheFirstOptionUnlessItCancels) {
  const json decision{{"question", "What should I do with orders.csv?"},
                      {"detail", "It has 300 rows."},
                      {"options",
                       {{{"id", "import:data"}, {"label", "Import it"}, {"description", "As a data source"}},
                        {{"id", "confirm:cancel"}, {"label", "Cancel"}},
                        {{"id", "ask"}, {"label", "Just ask"}}}},
                      {"allowFreeText", true}};
  // The first option does not cancel, so it is the suggested one; "ask" does not cancel either but
  // is not first. Descriptions the input leaves out arrive as empty strings, so every option has
  // the same five fields.
  EXPECT_EQ(decisionCardView(decision, false), (json{{"question", "What should I do with orders.csv?"},
                                                     {"detail", "It has 300 rows."},
                                                     {"options",
                                                      {{{"id", "import:data"},
                                                        {"label", "Import it"},
                                                        {"description", "As a data source"},
                                                        {"suggested", true},
                                                        {"cancel", false}},
                                                       {{"id", "confirm:cancel"},
                                                        {"label", "Cancel"},
                                                        {"description", ""},
                                                        {"suggested", false},
                                                        {"cancel", true}},
                                                       {{"id", "ask"},
                                                        {"label", "Just ask"},
                                                        {"description", ""},
                                                        {"suggested", false},
                                                        {"cancel", false}}}},
                                                     {"allowFreeText", true},
                                                     {"disabled", false}}));

  // With the cancelling option in first place nothing is suggested: the mark does not move on to
  // "yes".
  const json cancelFirst{
      {"question", "Go on?"},
      {"options", {{{"id", "confirm:cancel"}, {"label", "No"}}, {{"id", "yes"}, {"label", "Yes"}}}},
      {"allowFreeText", "yes"}};
  const auto card = decisionCardView(cancelFirst, true);
  EXPECT_EQ(card["options"][0]["suggested"], false);
  EXPECT_EQ(card["options"][0]["cancel"], true);
  EXPECT_EQ(card["options"][1]["suggested"], false);
  // The input holds the string "yes" here, and only a real boolean true allows free text.
  EXPECT_EQ(card["allowFreeText"], false);
  EXPECT_EQ(card["disabled"], true);
  EXPECT_EQ(card["detail"], "");
  // Options of the wrong type give an empty list rather than an error.
  EXPECT_EQ(decisionCardView({{"question", "Q"}, {"options", "none"}}, false)["options"], json::array());
}

}  // namespace
}  // namespace tavrel
