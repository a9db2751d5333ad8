#pragma once
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"
#include "core/pages/integrations/integrations_view.hpp"
#include "core/pages/integrations/write_turns.hpp"

namespace tavrel {

// The page at /integrations ("page.integrations"): the integrations of the configuration, their
// editor, and the server's test, fetch and knowledge synchronisation of each.
// Intents: "refresh", "askTavrel", "newIntegration", "edit" {id}, "closeEditor", "setField"
// {field, value}, "addEndpoint", "removeEndpoint" {endpointId}, "setEndpointField" {endpointId,
// field, value}, "save", "toggle" {id}, "delete" {id}, "test" {id}, "fetch" {id}, "sync" {id}.
class IntegrationsPage final : public PageModel {
 public:
  explicit IntegrationsPage(PageContext& context);

  void onIntent(std::string_view name, const json& args) override;

 private:
  // A change of the list, applied to the list shown when its write happens; false: nothing to write.
  using ListChange = std::function<bool(std::vector<IntegrationEntry>&)>;

  void refresh(const json&);
  void askTavrel(const json&);
  void newIntegration(const json&);
  void edit(const json& args);
  void closeEditor(const json&);
  void setField(const json& args);
  void addEndpoint(const json&);
  void removeEndpoint(const json& args);
  void setEndpointField(const json& args);
  void save(const json&);
  void toggle(const json& args);
  void remove(const json& args);
  void test(const json& args);
  void fetch(const json& args);
  void sync(const json& args);

  Task<void> load(PageTasks::Ticket ticket);
  Task<void> saveEntry(PageTasks::Ticket ticket, IntegrationEntry entry);
  Task<void> toggleEntry(PageTasks::Ticket ticket, std::string id);
  Task<void> deleteEntry(PageTasks::Ticket ticket, std::string id);
  Task<void> testEntry(PageTasks::Ticket ticket, std::string id);
  Task<void> fetchEntry(PageTasks::Ticket ticket, std::string id);
  Task<void> syncEntry(PageTasks::Ticket ticket, std::string id);
  // Test, Fetch and Sync: one of them on an entry with endpoints, while no action runs on it.
  using EntryAction = Task<void> (IntegrationsPage::*)(PageTasks::Ticket, std::string);
  void runOnEndpoints(const json& args, EntryAction action);

  // Writes the changed list (one write at a time, each from the list shown when it starts) and
  // shows it; throws the write's failure. False when the change had nothing to do or the page went.
  Task<bool> commit(PageTasks::Ticket ticket, ListChange change);
  Task<void> recordAuditEvent(json event);
  // The running mark and the cleared texts every action starts with.
  void startAction(const std::string& id, bool clearResult);
  const IntegrationEntry* entryOf(const std::string& id) const;
  std::string nowIso() const;
  void publish();

  PageContext& context_;
  std::mt19937_64 random_;
  IntegrationsState state_;
  std::string userId_;
  std::optional<std::string> organisationId_;
  // Whether the stored list was read: until it was, no write may replace it.
  bool listRead_ = false;
  WriteTurns writeTurns_;
  PageTasks tasks_;
  PageTasks loads_;
};

}  // namespace tavrel
