/*
 * Runs the data sources page: intents change state_ or start a coroutine, and the result goes out
 * as two slices, the rows and the page around them. A load lists the sources and datasets of the
 * workspace, merges the knowledge documents in and replaces the entries in one step. Files and
 * questions are handed to the chat and leave state_ as it is. Coroutines check their ticket after
 * waiting, before they touch the page again.
 */
#include "core/pages/data/data_page.hpp"

#include <algorithm>
#include <array>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <utility>

#include "core/chat/chat_hand_off.hpp"
#include "core/page/attempt.hpp"
#include "core/pages/data/data_rules.hpp"

namespace tavrel {
namespace {

// The file types the chooser offers.
constexpr std::string_view kOfferedTypes = ".csv,.xlsx,.xls,.pdf,.doc,.docx,.txt,.md,.json";

}  // namespace

// The rows of the still empty list go out first, because the page view is built from rows_.
// startLoad is called directly: loading is true from the start, so refresh would do nothing.
DataPage::DataPage(PageContext& context) : context_(context), tasks_(context.windowTasks()) {
  publishRows();
  startLoad();
}

void DataPage::onIntent(std::string_view name, const json& args) {
  using Handler = void (DataPage::*)(const json&);
  static constexpr std::array<std::pair<std::string_view, Handler>, 7> kIntents{{
      {"refresh", &DataPage::refresh},
      {"tab", &DataPage::tab},
      {"search", &DataPage::search},
      {"askTavrel", &DataPage::askTavrel},
      {"askAbout", &DataPage::askAbout},
      {"chooseFiles", &DataPage::chooseFiles},
      {"drop", &DataPage::drop},
  }};
  // An intent that is not in the table is ignored.
  for (const auto& [intent, handler] : kIntents)
    if (intent == name) return (this->*handler)(args);
}

// A refresh during a load is dropped, so two loads do not run side by side.
void DataPage::refresh(const json&) {
  if (!state_.loading) startLoad();
}

void DataPage::tab(const json& args) {
  const auto id = stringField(args, "id").value_or("");
  // An unknown id has to stop here: passesTab lets every entry through for it, and the page would
  // show the whole list with no tab selected.
  if (std::none_of(kDataTabs.begin(), kDataTabs.end(), [&](const DataTab& tab) { return tab.id == id; }))
    return;
  state_.tab = id;
  publish();
}

void DataPage::search(const json& args) {
  state_.search = stringField(args, "text").value_or("");
  publish();
}

void DataPage::askTavrel(const json&) {
  handOffToChat(context_, {}, dataHandOffQuestion({}));
}

void DataPage::askAbout(const json& args) {
  const auto id = stringField(args, "id").value_or("");
  const auto entry = std::find_if(state_.entries.begin(), state_.entries.end(),
                                  [&](const DataSourceEntry& e) { return e.id == id; });
  if (entry != state_.entries.end()) handOffToChat(context_, {}, askAboutQuestion(entry->name));
}

// Without a drop id handOverFiles opens the file chooser.
void DataPage::chooseFiles(const json&) {
  tasks_.spawn(handOverFiles(tasks_.ticket(), std::nullopt));
}

void DataPage::drop(const json& args) {
  if (const auto id = countField(args, "dropId")) tasks_.spawn(handOverFiles(tasks_.ticket(), *id));
}

Task<void> DataPage::handOverFiles(PageTasks::Ticket ticket, std::optional<std::uint64_t> dropId) {
  // A view that refused or went away picked nothing. (g++ 12 mishandles a ?: of tasks here.)
  auto asked =
      dropId ? context_.takeDroppedFiles(*dropId) : context_.chooseFiles(true, std::string(kOfferedTypes));
  auto picked = co_await attempt(std::move(asked));
  if (!picked || !ticket.current() || picked->empty()) co_return;
  // The question is built before the files are moved into the hand-off.
  const auto question = dataHandOffQuestion(*picked);
  handOffToChat(context_, std::move(*picked), question);
}

void DataPage::startLoad() {
  state_.loading = true;
  state_.error.clear();
  publish();
  tasks_.spawn(load(tasks_.ticket()));
}

// A failed load keeps the entries of the load before and adds the error text. On success the rows
// go out before the page, whose shown rows are indexes into the new list.
Task<void> DataPage::load(PageTasks::Ticket ticket) {
  auto entries = co_await attempt(listEntries());
  if (!ticket.current()) co_return;
  if (entries) {
    state_.entries = std::move(*entries);
    publishRows();
  } else {
    state_.error = entries.failureText("Failed to load your data sources");
  }
  state_.loading = false;
  publish();
}

// Having no workspace gives an empty list, while an exception from here reaches load as a failure
// and becomes the error text.
Task<std::vector<DataSourceEntry>> DataPage::listEntries() {
  using namespace boost::asio::experimental::awaitable_operators;
  const auto workspace = co_await context_.identity().lookupWorkspace();
  if (!workspace) co_return std::vector<DataSourceEntry>{};
  // Without its membership the workspace would list as one without an organisation: no record
  // counts, no datasets. That is a failed load, not an empty workspace.
  if (workspace->membershipError) throw *workspace->membershipError;
  // && runs both listings at the same time and waits for both; if either one throws, the whole
  // load fails.
  auto [entries, datasets] = co_await (listDataSourcesOf(context_.account(), context_.api(), *workspace) &&
                                       listKnowledgeDatasetsOf(context_.account(), *workspace));
  // One dataset after another; one whose listing fails adds nothing.
  for (const auto& dataset : datasets) {
    const auto documents = co_await attempt(listKnowledgeDocuments(context_.api(), dataset.datasetId));
    if (documents) addKnowledgeDocuments(entries, *documents, dataset.name);
  }
  co_return entries;
}

void DataPage::publishRows() {
  rows_.publish(context_,
                dataRows(state_, context_.locale(), portalPageUrl(context_.pageConfig(), "/data-sources")));
}

void DataPage::publish() {
  context_.publish("page.data", dataView(state_, rows_));
}

}  // namespace tavrel
