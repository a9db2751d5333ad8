/*
 * Holds the fixed table of the program's pages and makes page models from it. Each entry ties a
 * page id to its paths, its label and icon where it has them, and a function that builds the
 * model. makePage takes the id from a route, finds the entry with findPage and calls that
 * function; pageRegistry hands out the whole table for reading. Nothing here changes at run time,
 * so adding a page means adding an entry.
 */
#include "core/pages/page_registry.hpp"

#include "core/pages/chat/chat_page.hpp"
#include "core/pages/data/data_page.hpp"
#include "core/pages/history/history_page.hpp"
#include "core/pages/insights/insights_page.hpp"
#include "core/pages/integrations/integrations_page.hpp"
#include "core/pages/knowledge/knowledge_page.hpp"
#include "core/pages/onboarding/onboarding_page.hpp"
#include "core/pages/registration/registration_page.hpp"
#include "core/pages/reports/reports_page.hpp"
#include "core/pages/routes.hpp"
#include "core/pages/settings/settings_page.hpp"
#include "core/pages/sign_in/sign_in_page.hpp"

namespace tavrel {
namespace {

// The array takes its size from the list, so a new entry needs no count changed. Ids must differ,
// because findPage stops at the first match and a second entry with the same id would not be
// reached. There are two path slots; a page with a single path leaves the second empty. Entries
// are filled by position, so the order of the values matters.
constexpr std::array kPages{
    PageEntry{"chat",
              {"/", "/ask"},
              true,
              "New Chat",
              "message-square",
              true,
              [](const Route& route, PageContext& context) -> std::unique_ptr<PageModel> {
                // The chat page gets the route as well as the context, unlike most pages here,
                // which are built from the context alone.
                return std::make_unique<ChatPage>(context, route);
              }},
    PageEntry{"insights",
              {"/feed", "/ai-feed"},
              true,
              "AI Feed",
              "newspaper",
              false,
              [](const Route&, PageContext& context) -> std::unique_ptr<PageModel> {
                // The id and the paths are separate names: this page is found as "insights" but
                // lives at /feed and /ai-feed.
                return std::make_unique<InsightsPage>(context);
              }},
    PageEntry{"history",
              {"/sessions", {}},
              true,
              "History",
              "history",
              false,
              [](const Route&, PageContext& context) -> std::unique_ptr<PageModel> {
                return std::make_unique<HistoryPage>(context);
              }},
    PageEntry{"data",
              {"/data", {}},
              true,
              "Data",
              "database",
              false,
              [](const Route&, PageContext& context) -> std::unique_ptr<PageModel> {
                return std::make_unique<DataPage>(context);
              }},
    PageEntry{"knowledge",
              {"/knowledge", {}},
              true,
              "Knowledge",
              "book-open",
              false,
              [](const Route&, PageContext& context) -> std::unique_ptr<PageModel> {
                // Building this model already starts its first load, so make it only when the page
                // is to be shown.
                return std::make_unique<KnowledgePage>(context);
              }},
    PageEntry{"integrations",
              {"/integrations", {}},
              true,
              "Integrations",
              "plug",
              false,
              [](const Route&, PageContext& context) -> std::unique_ptr<PageModel> {
                return std::make_unique<IntegrationsPage>(context);
              }},
    PageEntry{"reports",
              {"/reports", {}},
              true,
              "Reports",
              "file-text",
              false,
              [](const Route&, PageContext& context) -> std::unique_ptr<PageModel> {
                return std::make_unique<ReportsPage>(context);
              }},
    PageEntry{"settings",
              {"/settings", {}},
              true,
              "Settings",
              "settings",
              false,
              [](const Route&, PageContext& context) -> std::unique_ptr<PageModel> {
                return std::make_unique<SettingsPage>(context);
              }},
    PageEntry{"signIn",
              {"/auth", {}},
              false,
              {},
              {},
              false,
              [](const Route& route, PageContext& context) -> std::unique_ptr<PageModel> {
                // Only the return path is drawn from the route here; the page does not get the
                // route itself. Like the two entries after it, this one has no label or icon.
                return std::make_unique<SignInPage>(context, returnPathOf(route));
              }},
    PageEntry{"registration",
              {"/register", {}},
              false,
              {},
              {},
              false,
              [](const Route&, PageContext& context) -> std::unique_ptr<PageModel> {
                return std::make_unique<RegistrationPage>(context);
              }},
    PageEntry{"onboarding",
              {"/onboarding", {}},
              false,
              {},
              {},
              false,
              [](const Route&, PageContext& context) -> std::unique_ptr<PageModel> {
                // The model begins at step 1 each time it is built, so what was entered in an
                // earlier one is not carried over.
                return std::make_unique<OnboardingPage>(context);
              }},
};

}  // namespace

// The span looks at the table itself, which lives as long as the program, so callers may keep it.
std::span<const PageEntry> pageRegistry() {
  return kPages;
}

// Compares ids, not paths: "chat" is found, "/ask" is not. The result points into the table and
// stays valid for the whole run; an unknown id gives null.
const PageEntry* findPage(std::string_view id) {
  for (const auto& entry : kPages)
    if (entry.id == id) return &entry;
  return nullptr;
}

// Gives null when the route names a page that is not in the table, so the caller has to check
// before using the model. Otherwise the caller owns the new model. The pages shown here keep a
// reference to the context, which must therefore outlive them.
std::unique_ptr<PageModel> makePage(const Route& route, PageContext& context) {
  const auto* entry = findPage(route.page);
  return entry ? entry->make(route, context) : nullptr;
}

}  // namespace tavrel
