/*
 * Checks the small conversions behind the settings page, from typed or stored values to usable
 * ones and from records and errors to shown texts. The iteration limit passes through two of them:
 * typedMaxIterations reads the field and lets numbers outside the range stand, and
 * savedMaxIterations brings the value within 1 to 12. The other functions are tested on their own,
 * several of them with tables of input and wanted result.
 */
#include "core/pages/settings/settings_rules.hpp"

#include <gtest/gtest.h>

#include "core/services/api_error.hpp"

namespace tavrel {
namespace {

TEST(TypedMaxIterations, EmptyZeroAndNonNumbersBecomeOne) {
  struct Case {
    std::string_view typed;
    double want;
  };
  // The whole text, apart from outer spaces, must be a finite number other than zero; "3x", "nan"
  // and "inf" therefore give 1. 13, -4 and 2.6 pass unchanged, because range and rounding belong
  // to saving.
  for (auto [typed, want] : std::initializer_list<Case>{
           {"", 1},
           {"0", 1},
           {"abc", 1},
           {"3x", 1},
           {" ", 1},
           {"nan", 1},
           {"inf", 1},
           {"13", 13},
           {"2.6", 2.6},
           {"-4", -4},
           {" 7 ", 7},
           {"12", 12},
       })
    EXPECT_EQ(typedMaxIterations(typed), want) << typed;
}

TEST(SavedMaxIterations, RoundsThenHoldsWithinOneToTwelve) {
  struct Case {
    std::optional<double> shown;
    int want;
  };
  // Zero and no value both mean unset and give the default 6, and this is decided before rounding:
  // 0.4 rounds to 0 but is then raised to 1, not turned into 6. 12.6 rounds to 13 and is cut to
  // 12.
  for (auto [shown, want] : std::initializer_list<Case>{
           {20, 12},
           {12.6, 12},
           {2.4, 2},
           {2.6, 3},
           {0, 6},
           {std::nullopt, 6},
           {-3, 1},
           {0.4, 1},
           {13, 12},
           {1, 1},
       })
    EXPECT_EQ(savedMaxIterations(shown), want) << shown.value_or(-99);
}

TEST(StoredSettings, AreLaidOverTheirDefaults) {
  // The stored value must be an object with the key; a bare "9" is ignored and the default 6
  // applies.
  EXPECT_EQ(storedMaxIterations(json::parse(R"({"maxIterations": 9})")), 9);
  EXPECT_EQ(storedMaxIterations(json::parse(R"({"other": 1})")), 6);
  EXPECT_EQ(storedMaxIterations(json::parse(R"("9")")), 6);
  // Unknown keys such as theme are kept and a stored defaultMode wins over the default. A value
  // that is no object adds nothing.
  EXPECT_EQ(agentPreferencesOf(json::parse(R"({"theme": "dark"})")),
            json::parse(R"({"defaultMode": "agent", "theme": "dark"})"));
  EXPECT_EQ(agentPreferencesOf(json::parse(R"({"defaultMode": "chat"})"))["defaultMode"], "chat");
  EXPECT_EQ(agentPreferencesOf(json::parse("[1]")), json::parse(R"({"defaultMode": "agent"})"));
  // The feed is on unless the stored value is the boolean false; the string "false" and the number
  // 0 do not switch it off.
  for (const auto* stored : {"null", "\"false\"", "0", "true", "{}"})
    EXPECT_TRUE(aiFeedEnabledOf(json::parse(stored))) << stored;
  EXPECT_FALSE(aiFeedEnabledOf(json(false)));
}

TEST(ProfileNameToSave, FallsBackToTheEmailsLocalPart) {
  // Trimming comes first, so a name of spaces counts as empty. Without an @ the whole address is
  // used.
  EXPECT_EQ(profileNameToSave("  Ada  ", "ada@example.com"), "Ada");
  EXPECT_EQ(profileNameToSave("   ", "ada.l@example.com"), "ada.l");
  EXPECT_EQ(profileNameToSave("", "no-at-sign"), "no-at-sign");
}

TEST(MaskedApiKey, ShowsFourBulletsAndTheLastFourCharactersOnly) {
  struct Case {
    std::string_view key, want;
  };
  // The last four are characters, not bytes: "ééé€" takes nine bytes, and a cut at four bytes
  // would split an é. Short keys get the same four bullets, so the mask does not tell their
  // length.
  for (auto [key, want] : std::initializer_list<Case>{
           {"abcdefgh", "••••efgh"},
           {"app-very-long-secret-9z8y", "••••9z8y"},
           {"", "—"},
           {"abcd", "••••"},  // the last four would be the whole key
           {"ab", "••••"},
           {"key-ééé€", "••••ééé€"},
       })
    EXPECT_EQ(maskedApiKey(key), want) << key;
}

TEST(PlanTexts, NameTheButtonAndTheUsage) {
  // An empty plan counts as free, and each word of the plan gets a capital.
  EXPECT_EQ(planTitle("free"), "Free Plan");
  EXPECT_EQ(planTitle(""), "Free Plan");
  EXPECT_EQ(planTitle("team pro"), "Team Pro Plan");
  // The plan name is compared without regard to case.
  EXPECT_EQ(planButtonText("FREE"), "Upgrade plan");
  EXPECT_EQ(planButtonText("pro"), "Manage plan");
  UsageRecord usage{.tokensUsed = 1200, .tokenLimit = 50000, .percentage = 2};
  EXPECT_EQ(usageSummaryText(usage, "en-US"), "1,200 of 50,000 AI credits used this month (2%)");
}

TEST(UsageBarTone, RedFromNinetyOrThrottledAmberFromSeventy) {
  struct Case {
    double percent;
    bool throttled;
    std::string_view want;
  };
  // Both limits belong to the higher tone: 90 is already red and 70 already amber, while 69.9 is
  // not. Throttling outranks the percentage, so 10 percent can be red.
  for (auto [percent, throttled, want] : std::initializer_list<Case>{
           {95, false, "red"},
           {90, false, "red"},
           {10, true, "red"},
           {75, false, "amber"},
           {70, false, "amber"},
           {69.9, false, "primary"},
       }) {
    UsageRecord usage{.percentage = percent, .throttled = throttled};
    EXPECT_EQ(usageBarTone(usage), want) << percent;
  }
}

TEST(ActionRows, NameTheActionAndTellFailures) {
  // Dots and underscores in the action become spaces; a missing action or resource gets a general
  // word.
  EXPECT_EQ(actionTitle(json::parse(R"({"action": "integration.config_save", "resource": "Sales API"})")),
            "integration config save · Sales API");
  EXPECT_EQ(actionTitle(json::object()), "agent action · workspace");
  // occurred_at is preferred to createdAt, and with neither of them the time is empty.
  EXPECT_EQ(actionTime(json::parse(R"({"occurred_at": "a", "createdAt": "b"})")), "a");
  EXPECT_EQ(actionTime(json::parse(R"({"createdAt": "b"})")), "b");
  EXPECT_EQ(actionTime(json::parse(R"({"created": 5})")), "");
  // The match is exact, so "Failed" with a capital counts as good, as does an empty status.
  for (const auto* status : {"failed", "error"}) EXPECT_EQ(actionStatusTone(status), "bad");
  for (const auto* status : {"completed", "", "Failed"}) EXPECT_EQ(actionStatusTone(status), "good");
}

TEST(FailureTexts, TellAPermissionRefusalAndANetworkFailure) {
  // A refusal is recognised by the wording of the message and replaced with advice. Other messages
  // pass through, and an empty one gets the general sentence.
  EXPECT_EQ(workspaceRenameFailureText("Missing \"update\" permission for role \"user:1\"."),
            "You do not have permission to rename this workspace. Ask a workspace admin.");
  EXPECT_EQ(workspaceRenameFailureText("Server error"), "Server error");
  EXPECT_EQ(workspaceRenameFailureText(""), "Could not update the workspace");
  // An ApiError with an HTTP status shows that status before its message; status 0 with the code
  // NETWORK gets the network explanation instead.
  EXPECT_EQ(connectionFailureText(std::make_exception_ptr(ApiError("Not found", 404)), "Unknown error"),
            "404: Not found");
  EXPECT_TRUE(
      connectionFailureText(std::make_exception_ptr(ApiError("Cannot reach", 0, "NETWORK")), "Unknown error")
          .starts_with("Network/CORS failure."));
  // The text of any other exception is kept from the user, who sees the fallback passed by the
  // caller.
  EXPECT_EQ(
      connectionFailureText(std::make_exception_ptr(std::runtime_error("internal detail")), "Unknown error"),
      "Unknown error");
}

}  // namespace
}  // namespace tavrel
