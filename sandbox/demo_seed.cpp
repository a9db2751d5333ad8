#include "sandbox/demo_seed.hpp"

#include "sandbox/appwrite_ids.hpp"
#include "sandbox/knowledge_store.hpp"
#include "sandbox/time_text.hpp"
#include "sandbox/workspace_records.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kOrganisationName = "Demo Workspace";

UserRecord demoAccount(const SandboxServices& services, const std::string& password) {
  if (auto user = services.accounts.userByEmail(kDemoEmail)) {
    if (!services.accounts.verifyCredentials(kDemoEmail, password))
      services.accounts.setPassword(user->id, password);
    return *user;
  }
  return services.accounts.create("unique()", kDemoEmail, password, "Demo User");
}

// The demo user's knowledge dataset (an `llm_user_settings` document) with two documents.
void seedKnowledge(const SandboxServices& services, const UserRecord& user) {
  if (!knowledgeDatasetsOf(services, user.id).empty()) return;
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

// A few findings of the demo workspace, open and closed, detected over the last days.
void seedInsights(const SandboxServices& services, const std::string& organisationId) {
  const auto now = services.clock.nowMs();
  const auto daysAgo = [now](int days) { return isoUtcDate(now - days * 86400000LL); };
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
  if (!services.documents.organisationsOf(services.options.databaseId, user.id).empty()) return;
  seedInsights(services, addWorkspace(services, user, kOrganisationName));
}

}  // namespace tavrel::sandbox
