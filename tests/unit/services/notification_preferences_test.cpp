/*
 * Runs stored JSON, from well-formed to useless, through normaliseNotificationPreferences and
 * compares the result with records built by hand, then writes one such record back with toJson. A
 * value the reader cannot use leaves that field at its default.
 */
#include "core/services/notification_preferences.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(NotificationPreferences, NormalisesWhatIsStored) {
  NotificationPreferences defaults;
  NotificationPreferences high;
  high.minSeverity = "high";
  NotificationPreferences digest;
  digest.email.enabled = true;
  NotificationPreferences quiet;
  quiet.proactive = false;
  quiet.native = false;
  quiet.minSeverity = "low";
  quiet.email.address = "ana@example.test";
  // The stored chatId is the number -100123; the record holds it as text.
  quiet.telegram = {true, "-100123"};
  struct Case {
    const char* stored;
    NotificationPreferences want;
  };
  // Wrong types are ignored, not converted: 0 and "no" leave proactive and native at their
  // defaults, and the text "true" leaves email.enabled at its own. Case and outer spaces are
  // forgiven.
  for (const auto& [stored, want] : std::initializer_list<Case>{
           {R"({"minSeverity":"HIGH"})", high},
           {R"({"emailDigest":true})", digest},
           {R"({"minSeverity":"critical"})", defaults},
           {R"([1,2])", defaults},
           {R"(7)", defaults},
           {R"("text")", defaults},
           {R"(null)", defaults},
           {R"({"proactive":0,"native":"no","email":"x","telegram":[]})", defaults},
           {R"({"proactive":false,"native":false,"minSeverity":"Low",
                "email":{"enabled":"true","address":"  ana@example.test "},
                "telegram":{"enabled":true,"chatId":-100123}})",
            quiet},
       })
    EXPECT_EQ(normaliseNotificationPreferences(json::parse(stored)), want) << stored;
}

TEST(NotificationPreferences, WritesTheNormalisedRecordWithoutOtherMembers) {
  // The top-level emailDigest comes out as email.enabled, and extra is dropped.
  const auto record = normaliseNotificationPreferences(json::parse(R"({"emailDigest":true,"extra":1})"));
  EXPECT_EQ(toJson(record), json::parse(R"({"proactive":true,"native":true,"minSeverity":"medium",
    "email":{"enabled":true,"address":""},"telegram":{"enabled":false,"chatId":""}})"));
}

}  // namespace
}  // namespace tavrel
