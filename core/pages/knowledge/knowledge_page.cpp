/*
 * Turns what the user does with the knowledge base into changes to one KnowledgeState and
 * publishes the whole slice again afterwards. Handlers that only touch the state finish at once;
 * reads, saves, deletes and file picking run as coroutines spawned on tasks_. Loading goes from
 * startLoad through load to selectDataset, which starts the document listing and the AI Feed read
 * side by side. The state can change during a wait, so the coroutines get their dataset or
 * document by value and check their ticket before touching the state again.
 */
#include "core/pages/knowledge/knowledge_page.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "core/chat/chat_hand_off.hpp"
#include "core/page/attempt.hpp"
#include "core/services/setting_documents.hpp"

namespace tavrel {
namespace {

// One setting per dataset. readFeed and saveFeed both build the key here; if the two ever
// differed, a saved preference would not be found again.
std::string feedKey(const std::string& datasetId) {
  return "ai_instruction:knowledge_base:" + datasetId;
}

constexpr std::string_view kIntent = "knowledge";

}  // namespace

// The first load starts during construction, so the members it uses must be ready by then: tasks_
// is declared last and is therefore built after the state.
KnowledgePage::KnowledgePage(PageContext& context) : context_(context), tasks_(context.windowTasks()) {
  startLoad();
}

void KnowledgePage::onIntent(std::string_view name, const json& args) {
  using Handler = void (KnowledgePage::*)(const json&);
  // The array size must equal the number of rows. A spare row would pair an empty name with a null
  // handler, which an empty intent name would then call. Names that match no row are ignored.
  static constexpr std::array<std::pair<std::string_view, Handler>, 10> kIntents{{
      {"refresh", &KnowledgePage::refresh},
      {"select", &KnowledgePage::select},
      {"search", &KnowledgePage::search},
      {"previous", &KnowledgePage::previous},
      {"next", &KnowledgePage::next},
      {"delete", &KnowledgePage::remove},
      {"feed", &KnowledgePage::feed},
      {"askAgent", &KnowledgePage::askAgent},
      {"chooseFiles", &KnowledgePage::chooseFiles},
      {"drop", &KnowledgePage::drop},
  }};
  for (const auto& [intent, handler] : kIntents)
    if (intent == name) return (this->*handler)(args);
}

void KnowledgePage::refresh(const json&) {
  // A refresh during a load is dropped, so two dataset listings never run together.
  if (!state_.loading) startLoad();
}

void KnowledgePage::select(const json& args) {
  const auto id = stringField(args, "id").value_or("");
  for (std::size_t i = 0; i < state_.datasets.size(); ++i)
    if (state_.datasets[i].datasetId == id) return selectDataset(i);
}

void KnowledgePage::search(const json& args) {
  state_.search = stringField(args, "text").value_or("");
  // The old page number belongs to the old matches, which may have been more, so a new search
  // starts at the first page.
  state_.page = 1;
  publish();
}

void KnowledgePage::previous(const json&) {
  if (state_.page <= 1) return;
  --state_.page;
  publish();
}

void KnowledgePage::next(const json&) {
  // The limit comes from the documents that match the search, not from the full list: with 40
  // documents and 12 matches, page 2 is the last.
  if (state_.page >= pageCount(searchedDocuments(state_).size())) return;
  ++state_.page;
  publish();
}

void KnowledgePage::remove(const json& args) {
  const auto id = stringField(args, "id").value_or("");
  const auto document = std::find_if(state_.documents.begin(), state_.documents.end(),
                                     [&](const KnowledgeDocument& d) { return d.id == id; });
  if (document == state_.documents.end() || !state_.selected) return;
  // The document is copied into the task, because the list it was found in can be replaced while
  // the confirmation is open.
  tasks_.spawn(confirmAndDelete(tasks_.ticket(), state_.datasets[*state_.selected].datasetId, *document));
}

void KnowledgePage::feed(const json& args) {
  const auto on = args.find("on");
  // A change is refused while another is being saved, so there is one save at a time and its
  // `before` value is not itself an unsaved one.
  if (on == args.end() || !on->is_boolean() || !state_.selected || state_.feedSaving) return;
  // The box shows the new state at once; a read still on its way would undo it.
  const bool before = state_.feedOn;
  state_.feedOn = on->get<bool>();
  state_.feedSaving = true;
  state_.feedError.clear();
  ++feedReads_;
  publish();
  tasks_.spawn(saveFeed(tasks_.ticket(), before, state_.datasets[*state_.selected]));
}

void KnowledgePage::askAgent(const json&) {
  handOffToChat(context_, {}, "Help me add a document to my knowledge base", kIntent);
}

void KnowledgePage::chooseFiles(const json&) {
  tasks_.spawn(handOverFiles(tasks_.ticket(), std::nullopt));
}

void KnowledgePage::drop(const json& args) {
  // A drop without a usable dropId is ignored, as there would be no files to ask for.
  if (const auto id = countField(args, "dropId")) tasks_.spawn(handOverFiles(tasks_.ticket(), *id));
}

void KnowledgePage::startLoad() {
  state_.loading = true;
  state_.error.clear();
  publish();
  tasks_.spawn(load(tasks_.ticket()));
}

Task<void> KnowledgePage::load(PageTasks::Ticket ticket) {
  auto datasets = co_await attempt(listKnowledgeDatasets(context_.account(), context_.identity()));
  if (!ticket.current()) co_return;
  state_.loading = false;
  // A failed lookup is told, never shown as no dataset; what was listed stays.
  if (!datasets) {
    state_.error = datasets.failureText("Failed to load knowledge bases");
    co_return publish();
  }
  state_.datasets = std::move(*datasets);
  // `selected` is an index into the list just replaced, so it is cleared with it, as are the
  // documents of the old selection.
  state_.selected.reset();
  state_.documents.clear();
  if (state_.datasets.empty()) co_return publish();
  // No publish is needed here, since selectDataset publishes once the first dataset is selected.
  selectDataset(0);
}

// Expects an index within `datasets`; both callers make sure of that. The feed box shows the
// default, on, until readFeed brings the stored value.
void KnowledgePage::selectDataset(std::size_t index) {
  state_.selected = index;
  state_.page = 1;
  const auto datasetId = state_.datasets[index].datasetId;
  state_.documentsLoading = true;
  state_.error.clear();
  state_.feedError.clear();
  state_.feedOn = true;
  // The raised number makes this the newest read, so a slower one for the dataset selected before
  // is dropped when it returns.
  tasks_.spawn(readFeed(tasks_.ticket(), ++feedReads_, datasetId));
  publish();
  tasks_.spawn(loadDocuments(tasks_.ticket(), datasetId));
}

Task<void> KnowledgePage::loadDocuments(PageTasks::Ticket ticket, std::string datasetId) {
  auto documents = co_await attempt(listKnowledgeDocuments(context_.api(), datasetId));
  if (!ticket.current()) co_return;
  // The last listing to finish fills the list.
  state_.documents = documents ? std::move(*documents) : std::vector<KnowledgeDocument>{};
  state_.error = documents ? "" : documents.failureText("Could not load documents for this knowledge base");
  state_.page = 1;
  state_.documentsLoading = false;
  publish();
}

Task<void> KnowledgePage::readFeed(PageTasks::Ticket ticket, std::uint64_t read, std::string datasetId) {
  // Without an organisation, and when anything fails, the preference is on.
  bool on = true;
  const auto organisation = co_await attempt(context_.identity().organisationIdOf());
  if (organisation && *organisation && !(*organisation)->empty()) {
    SettingsFilter filter{.organisationId = **organisation, .settingKey = feedKey(datasetId), .limit = 1};
    const auto list = co_await attempt(settingsList(context_.api(), std::move(filter), true));
    if (list) {
      const auto value =
          parseSettingValue(list->is_array() && !list->empty() ? &(*list)[0] : nullptr, json());
      // Only a stored false turns the box off. A value that is no object, lacks the field or holds
      // null there leaves it on.
      on = !(value.is_object() && value.value("ai_feed_enabled", json()) == false);
    }
  }
  // Checked after the last wait, because a newer selection or a click on the box may have come in
  // meanwhile, and both outrank this answer.
  if (!ticket.current() || read != feedReads_ || state_.feedSaving) co_return;
  state_.feedOn = on;
  publish();
}

Task<void> KnowledgePage::saveFeed(PageTasks::Ticket ticket, bool before, KnowledgeDataset dataset) {
  // Taken before the first wait, because selecting another dataset sets feedOn back to true.
  const bool on = state_.feedOn;
  std::string failure;
  // Three things can go wrong: the lookup fails, it finds no usable organisation, or the write
  // fails. Each leaves its text in `failure`, and an empty `failure` means the value was saved.
  const auto workspace = co_await attempt(context_.identity().lookupWorkspace());
  if (!workspace) {
    failure = workspace.failureText("Could not save the AI Feed preference");
  } else if (!*workspace || (*workspace)->organisationId.empty()) {
    failure = "Your workspace is not ready yet.";
  } else {
    json value{{"datasetName", dataset.name}, {"ai_feed_enabled", on}, {"sync_to_knowledge", true}};
    SettingScope scope{.organisationId = (*workspace)->organisationId};
    const auto saved = co_await attempt(
        setSetting(context_.api(), feedKey(dataset.datasetId), std::move(value), std::move(scope)));
    if (!saved) failure = saved.failureText("Could not save the AI Feed preference");
  }
  if (!ticket.current()) co_return;
  if (!failure.empty()) {
    state_.feedOn = before;
    state_.feedError = std::move(failure);
  }
  // Cleared after success and failure alike; left set, it would make feed() refuse further clicks
  // and readFeed drop its answers.
  state_.feedSaving = false;
  publish();
}

Task<void> KnowledgePage::confirmAndDelete(PageTasks::Ticket ticket, std::string datasetId,
                                           KnowledgeDocument document) {
  json question{
      {"message", "Delete “" + document.name + "” from this knowledge base? This cannot be undone."}};
  // A view that went away or refused gave no answer, which is no.
  const auto answer = co_await attempt(context_.askView("confirm", std::move(question)));
  // Only a JSON true counts as consent. The ticket is checked here too, before the step that
  // cannot be undone.
  if (!answer || *answer != true || !ticket.current()) co_return;
  state_.deletingId = document.id;
  state_.error.clear();
  publish();
  const auto deleted = co_await attempt(deleteKnowledgeDocument(context_.api(), datasetId, document.id));
  if (!ticket.current()) co_return;
  if (deleted)
    std::erase_if(state_.documents, [&](const KnowledgeDocument& d) { return d.id == document.id; });
  else
    state_.error = deleted.failureText("Could not delete " + document.name);
  // Another delete may have been confirmed during the wait and put its own id here; that one must
  // keep its mark.
  if (state_.deletingId == document.id) state_.deletingId.reset();
  // Deleting can empty the last page: with 11 documents on page 2, removing one leaves 10,
  // pageCount gives 1 and the page goes back to 1.
  state_.page = std::min(state_.page, pageCount(searchedDocuments(state_).size()));
  publish();
}

Task<void> KnowledgePage::handOverFiles(PageTasks::Ticket ticket, std::optional<std::uint64_t> dropId) {
  // A view that refused or went away picked nothing. (g++ 12 mishandles a ?: of tasks here.)
  auto asked = dropId ? context_.takeDroppedFiles(*dropId) : context_.chooseFiles(true);
  auto picked = co_await attempt(std::move(asked));
  if (!picked || !ticket.current() || picked->empty()) co_return;
  // The question is made from the files, so it has to be built before they are moved to the chat.
  const auto question = summariseFilesQuestion(*picked, " and highlight what stands out.");
  handOffToChat(context_, std::move(*picked), question, kIntent);
}

void KnowledgePage::publish() {
  KnowledgeViewContext view{.locale = context_.locale(),
                            .narrow = context_.narrowWindow(),
                            .portalSettingsUrl = portalPageUrl(context_.pageConfig(), "/ai-settings")};
  context_.publish("page.knowledge", knowledgeView(state_, view));
}

}  // namespace tavrel
