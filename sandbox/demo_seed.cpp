/*
 * Fills a demo account with sample data: knowledge documents, conversations, findings, reports and
 * an integration. seedDemo finds or creates the account and passes its record to the seeding
 * steps. The steps are guarded by lookups for existing records, so data already there is left
 * alone and a second run adds no duplicates. Their order matters, because the reports and the
 * integration are filed under the workspace that is created just before them.
 */
#include "sandbox/demo_seed.hpp"

#include "sandbox/appwrite_ids.hpp"
#include "sandbox/conversation_store.hpp"
#include "sandbox/knowledge_store.hpp"
#include "sandbox/report_store.hpp"
#include "sandbox/time_text.hpp"
#include "sandbox/workspace_records.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kOrganisationName = "Demo Workspace";

UserRecord demoAccount(const SandboxServices& services, const std::string& password) {
  if (auto user = services.accounts.userByEmail(kDemoEmail)) {
    // An existing account is brought to the given password, but only when that one does not work
    // yet, so an unchanged password is not written again.
    if (!services.accounts.verifyCredentials(kDemoEmail, password))
      services.accounts.setPassword(user->id, password);
    return *user;
  }
  // In Appwrite's convention "unique()" asks for a generated id instead of naming one.
  return services.accounts.create("unique()", kDemoEmail, password, "Demo User");
}

// The demo user's knowledge dataset (an `llm_user_settings` document) with two documents.
void seedKnowledge(const SandboxServices& services, const UserRecord& user) {
  // One dataset of any name is enough to skip the step, so documents missing from it are not put
  // back.
  if (!knowledgeDatasetsOf(services, user.id).empty()) return;
  // Ties the documents to the dataset: both addKnowledgeDocument calls pass it, while the settings
  // document gets an id of its own from a second uniqueId call.
  const auto datasetId = "kb-" + uniqueId(services.clock);
  StoredDocument settings{services.options.databaseId,
                          std::string(kKnowledgeSettings),
                          uniqueId(services.clock),
                          Json{{"userId", user.id},
                               {"datasetId", datasetId},
                               {"name", "Demo knowledge base"},
                               {"maxDocuments", 100}},
                          ownerPermissions(user.id),
                          user.id};
  settings.createdMs = settings.updatedMs = services.clock.nowMs();
  services.documents.insert(settings);
  addKnowledgeDocument(services, datasetId, user.id, "Returns policy.pdf", "application/pdf", 48213);
  addKnowledgeDocument(services, datasetId, user.id, "Support playbook.docx",
                       "application/vnd.openxmlformats-officedocument.wordprocessingml.document", 23120);
}

// A few conversations started in several places; the services give their times as seconds or
// as milliseconds, so the seed holds both.
void seedConversations(const SandboxServices& services, const UserRecord& user) {
  ConversationStore conversations(services);
  if (!conversations.ownedBy(user.id).empty()) return;
  struct Seeded {
    const char* name;
    const char* source;
    std::int64_t agoMs;
    bool inMilliseconds;
  };
  // Read once, so the ages below are all measured from the same moment.
  const auto now = services.clock.nowMs();
  // The ages are in milliseconds: 3 * 86400000 is three days, 2 * 3600000 two hours, 20 * 60000
  // twenty minutes.
  for (const auto& [name, source, agoMs, inMilliseconds] : std::initializer_list<Seeded>{
           {"Quarterly revenue by region", "chat", 3 * 86400000LL, false},
           {"Churn among annual plans", "tavrel-agent", 2 * 3600000LL, true},
           {"Why did refunds rise in May?", "investigation", 86400000LL, false},
           {"New insight: stock running low", "feed", 20 * 60000LL, true},
           {"Top customers this year", "tavrel-agent", 9 * 86400000LL, false},
       }) {
    auto conversation = conversations.create(user.id, std::nullopt, name, source);
    const auto at = now - agoMs;
    // Whole-number division drops the fraction: 1800000000500 ms becomes 1800000000 s, unless the
    // flag asks for the milliseconds unchanged.
    const Json time = inMilliseconds ? Json(at) : Json(at / 1000);
    // The first time is in seconds for every row and lies 3600 s, one hour, before the second;
    // only the second changes unit, so the two may differ in scale.
    conversations.setTimes(conversation, Json(at / 1000 - 3600), time);
  }
}

// Built on the first call and shared after that, so callers get a reference to constant data. The
// values include edge cases for whatever displays the report: a metric of 0, a metric without a
// description, a table cell holding the bar that separates Markdown columns, and insights and
// recommendations given both as plain strings and as objects.
const Json& fullReport() {
  static const Json report = {
      {"title", "Q3 Sales Report"},
      {"period", "July - September 2026"},
      {"summary", "Revenue grew **12%** over the quarter, led by the North region."},
      {"components",
       Json::array({
           {{"type", "metric"}, {"title", "Revenue"}, {"value", 128400}, {"description", "Up from 114,600"}},
           {{"type", "metric"}, {"title", "Refunds"}, {"value", 0}},
           {{"type", "text"},
            {"title", "Overview"},
            {"content", "Orders rose in every month of the quarter."}},
           {{"type", "alert"}, {"message", "Stock of item A-17 runs out in 9 days."}},
           {{"type", "status"}, {"title", "Data freshness"}, {"description", "All sources synced today."}},
           {{"type", "table"},
            {"title", "Top regions"},
            {"columns", Json::array({"Region", "Orders", "Revenue"})},
            {"rows", Json::array({{{"Region", "North"}, {"Orders", 412}, {"Revenue", 58200}},
                                  {{"Region", "South"}, {"Orders", 301}, {"Revenue", 41800}},
                                  {{"Region", "East | West"}, {"Orders", 198}, {"Revenue", 28400}}})}},
       })},
      {"insights", Json::array({"North leads revenue for the third quarter running.",
                                {{"title", "Refunds stayed at zero"}}})},
      {"recommendations",
       Json::array({{{"text", "Reorder item A-17 this week."}}, "Review pricing in the South region."})},
  };
  return report;
}

// Two saved reports (one with every component kind, one whose content is plain Markdown), an
// older `agent_reports` entry and an integration with one endpoint.
void seedReportsAndIntegration(const SandboxServices& services, const UserRecord& user) {
  // This one check covers the reports, the older entry and the integration alike: any report found
  // leaves all three alone.
  if (!reportsOf(services, user.id, std::nullopt).empty()) return;
  const auto organisations = services.documents.organisationsOf(services.options.databaseId, user.id);
  const std::optional<std::string> organisationId =
      organisations.empty() ? std::nullopt : std::optional(organisations.front());
  addReport(services, user.id, organisationId,
            ReportFields{"Q3 Sales Report", "July - September 2026", fullReport().dump(),
                         "2026-10-02T09:30:00.000Z"});
  addReport(services, user.id, organisationId,
            ReportFields{"Weekly notes", "Week 41",
                         "# Weekly notes\n\nOrders were steady; see the **North** region.",
                         "2026-10-09T16:00:00.000Z"});
  const SettingScope scope{user.id, organisationId};
  const Json older =
      Json::array({{{"id", "older-1"},
                    {"title", "Inventory check"},
                    {"period", "September 2026"},
                    {"content", "# Inventory check\n\nEleven items are below their reorder level."},
                    {"createdAt", "2026-09-15T08:00:00.000Z"}}});
  services.settings.upsert(scope, "agent_reports", older.dump());
  // Checked separately, so that integrations set up before any report existed are not overwritten
  // by the upsert.
  if (services.settings.list(SettingsFilter{.userId = user.id, .key = "integrations_config"}).empty()) {
    const Json integrations =
        Json::array({{{"id", "demoshop"},
                      {"name", "Demo Shop API"},
                      {"type", "custom"},
                      {"grantType", "client_credentials"},
                      {"tokenUrl", "https://shop.example.com/oauth/token"},
                      {"clientId", "demo-client"},
                      {"clientSecret", "demo-client-secret"},
                      {"endpoints", Json::array({{{"id", "orders01"},
                                                  {"label", "Orders"},
                                                  {"dataUrl", "https://shop.example.com/v1/orders?rows=12"},
                                                  {"method", "GET"},
                                                  {"dataType", "orders"},
                                                  {"responsePath", "data"}}})},
                      {"enabled", true},
                      {"ai_feed_enabled", true},
                      {"push_to_knowledge", true}}});
    services.settings.upsert(scope, "integrations_config", integrations.dump());
  }
}

// A few findings of the demo workspace, open and closed, detected over the last days.
void seedInsights(const SandboxServices& services, const std::string& organisationId) {
  const auto now = services.clock.nowMs();
  // The LL suffix makes the product 64-bit; in a 32-bit int it would overflow from 25 days on.
  const auto daysAgo = [now](int days) { return isoUtcDate(now - days * 86400000LL); };
  // The entries differ in which fields they fill: only the first has an occurrence count and
  // evidence, and the last lacks a description and actions, so these fields occur both set and
  // unset. Several actions share one text, one to a line, and the evidence is JSON written out as
  // text.
  const Json insights = Json::array({
      {{"fingerprint", "demo:refunds-spike"},
       {"title", "Refunds doubled in the last week"},
       {"description",
        "Refunds reached 48 this week against 23 the week before.\nMost came from one product."},
       {"severity", "high"},
       {"status", "new"},
       {"source_label", "Orders"},
       {"first_detected_at", daysAgo(2)},
       {"last_detected_at", daysAgo(0)},
       {"occurrence_count", 3},
       {"recommended_actions", "Check the product's recent reviews\nCompare with the shipping delays"},
       {"evidence_json", toText(Json{{"whyGenerated", "Week-over-week change above 50%"}})},
       {"verification_link", "/data-sources"}},
      {{"fingerprint", "demo:stock-gap"},
       {"title", "Stock level missing for 12 products"},
       {"description", "12 of 140 products have no stock level in the latest import."},
       {"severity", "medium"},
       {"status", "in_review"},
       {"source_label", "Inventory"},
       {"first_detected_at", daysAgo(3)},
       {"last_detected_at", daysAgo(1)},
       {"recommended_actions", "Fill in the missing stock levels"}},
      {{"fingerprint", "demo:weekend-orders"},
       {"title", "Weekend orders are up 8%"},
       {"severity", "low"},
       {"status", "resolved"},
       {"source_label", "Orders"},
       {"first_detected_at", daysAgo(9)},
       {"last_detected_at", daysAgo(8)}},
  });
  for (const auto& insight : insights) services.insights.add(organisationId, insight);
}

}  // namespace

void seedDemo(const SandboxServices& services, const std::string& password) {
  const auto user = demoAccount(services, password);
  seedKnowledge(services, user);
  seedConversations(services, user);
  // Findings are added only together with a new workspace, whose result from addWorkspace serves
  // as their organisation id; a user who already belongs to an organisation gets none.
  if (services.documents.organisationsOf(services.options.databaseId, user.id).empty())
    seedInsights(services, addWorkspace(services, user, kOrganisationName));
  seedReportsAndIntegration(services, user);
}

}  // namespace tavrel::sandbox
