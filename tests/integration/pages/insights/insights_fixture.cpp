/*
 * Gives the insight tests a signed-in App with default preferences and helpers that fill the
 * sandbox's demo account. Insights go in through the sandbox's control calls, while preferences
 * and imported rows are written through the app's own clients, so those depend on the sign-in made
 * in SetUp().
 */
#include "tests/integration/pages/insights/insights_fixture.hpp"

#include "core/pages/insights/insight_maps.hpp"

namespace tavrel::test {

void InsightsFixture::SetUp() {
  EntryFixture::SetUp();
  app = std::make_unique<App>(io, sandboxConfig(), credentials, clock, ":memory:");
  signIn(*app);
  // Last, because writing preferences needs the user and organisation of the signed-in account.
  setPreferences({});
}

std::vector<std::string> InsightsFixture::replaceInsights(const json& insights) {
  auto answer = sandbox->control(
      "POST", "insights", {{"email", sandbox->demoEmail()}, {"insights", insights}, {"replace", true}});
  return answer["ids"].get<std::vector<std::string>>();
}

std::vector<std::string> InsightsFixture::addInsights(const json& insights) {
  auto answer =
      sandbox->control("POST", "insights", {{"email", sandbox->demoEmail()}, {"insights", insights}});
  return answer["ids"].get<std::vector<std::string>>();
}

// Numbers from 1, so a count of 2 with prefix "old-" gives old-1 and old-2; a count of 0 gives an
// empty array.
json InsightsFixture::openInsights(int count, const std::string& severity, const std::string& prefix) {
  json insights = json::array();
  for (int i = 1; i <= count; ++i)
    insights.push_back({{"fingerprint", prefix + std::to_string(i)},
                        {"title", "Finding " + prefix + std::to_string(i)},
                        {"severity", severity},
                        {"status", "new"}});
  return insights;
}

std::string InsightsFixture::demoOrganisation() {
  // Needs a signed-in user who belongs to an organisation; without one, value() has nothing to
  // return.
  return run(app->identity().organisationIdOf()).value();
}

std::string InsightsFixture::demoUserId() {
  return run(app->identity().currentUserId());
}

void InsightsFixture::setPreferences(const NotificationPreferences& preferences) {
  run(writeNotificationPreferences(app->api(), preferences, demoUserId(), demoOrganisation()));
}

json InsightsFixture::storedMap(const std::string& key) {
  // Nothing stored gives a json null, for which size() is 0 and contains() is false, so callers
  // need no separate check.
  return storedInsightMap(app->localStorage(), key).value_or(json());
}

void InsightsFixture::importRows(const std::string& name, const std::vector<json>& rows) {
  const auto organisation = demoOrganisation();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    json raw = rows[i];
    // Positions in the data count from 0 but labels from 1: the first row has _rowIndex 0 and is
    // labelled "Row 1". The row is stored as dumped text, not as a nested object.
    raw["_rowIndex"] = i;
    raw["_totalRows"] = rows.size();
    json record{{"integration_id", "file_" + name},
                {"data_type", name},
                {"organisation_id", organisation},
                {"raw_data", raw.dump()},
                {"label", name + " - Row " + std::to_string(i + 1)}};
    run(app->account().createDocument("integration_data", "unique()", std::move(record)));
  }
}

}  // namespace tavrel::test
