#include "sandbox/demo_seed.hpp"

#include "sandbox/appwrite_ids.hpp"
#include "sandbox/conversation_store.hpp"
#include "sandbox/knowledge_store.hpp"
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
  const auto now = services.clock.nowMs();
  for (const auto& [name, source, agoMs, inMilliseconds] : std::initializer_list<Seeded>{
           {"Quarterly revenue by region", "chat", 3 * 86400000LL, false},
           {"Churn among annual plans", "tavrel-agent", 2 * 3600000LL, true},
           {"Why did refunds rise in May?", "investigation", 86400000LL, false},
           {"New insight: stock running low", "feed", 20 * 60000LL, true},
           {"Top customers this year", "tavrel-agent", 9 * 86400000LL, false},
       }) {
    auto conversation = conversations.create(user.id, std::nullopt, name, source);
    const auto at = now - agoMs;
    const Json time = inMilliseconds ? Json(at) : Json(at / 1000);
    conversations.setTimes(conversation, Json(at / 1000 - 3600), time);
  }
}

}  // namespace

void seedDemo(const SandboxServices& services, const std::string& password) {
  const auto user = demoAccount(services, password);
  seedKnowledge(services, user);
  seedConversations(services, user);
  if (!services.documents.organisationsOf(services.options.databaseId, user.id).empty()) return;
  addWorkspace(services, user, kOrganisationName);
}

}  // namespace tavrel::sandbox
