/*
 * Runs the conversation history page, where intents change state_ and coroutines load, rename and
 * delete through the endpoints. editingId names the one row being renamed, and busyId the row
 * whose request was marked last; both may change while a request is under way, so a coroutine
 * compares them with its own id before clearing them. After each wait the ticket is checked before
 * state_ is touched. Renames and deletes are applied to the held list without loading it again.
 */
#include "core/pages/history/history_page.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "core/base/white_space.hpp"
#include "core/page/attempt.hpp"
#include "core/pages/history/history_rules.hpp"

namespace tavrel {
namespace {

// The conversations started in the web portal and in this client.
constexpr std::string_view kSourceFilter = "chat,tavrel-agent";

// A missing id becomes an empty string, which the handlers then look up like any other id.
std::string idArg(const json& args) {
  return stringField(args, "id").value_or("");
}

}  // namespace

HistoryPage::HistoryPage(PageContext& context)
    : context_(context),
      endpoints_(context.api(), context.identity(), context.account().databaseId()),
      tasks_(context.windowTasks()) {
  startLoad();
}

void HistoryPage::onIntent(std::string_view name, const json& args) {
  using Handler = void (HistoryPage::*)(const json&);
  static constexpr std::array<std::pair<std::string_view, Handler>, 7> kIntents{{
      {"refresh", &HistoryPage::refresh},
      {"open", &HistoryPage::open},
      {"rename", &HistoryPage::rename},
      {"save", &HistoryPage::save},
      {"cancelRename", &HistoryPage::cancelRename},
      {"delete", &HistoryPage::remove},
      {"filter", &HistoryPage::filter},
  }};
  for (const auto& [intent, handler] : kIntents)
    if (intent == name) return (this->*handler)(args);
}

// Coming back while a load is running starts no second one.
void HistoryPage::windowReturned() {
  if (!state_.loading) startLoad();
}

void HistoryPage::refresh(const json&) {
  if (!state_.loading) startLoad();
}

void HistoryPage::open(const json& args) {
  const auto id = idArg(args);
  const bool listed = std::any_of(state_.conversations.begin(), state_.conversations.end(),
                                  [&](const ConversationSummary& c) { return c.id == id; });
  // A row that is being renamed does not open, and an id outside the list does not reach the path.
  if (listed && state_.editingId != id) context_.navigate("/c/" + id);
}

// Starting on another row replaces the edit in progress, and the text typed there is dropped.
void HistoryPage::rename(const json& args) {
  const auto id = idArg(args);
  const auto row = std::find_if(state_.conversations.begin(), state_.conversations.end(),
                                [&](const ConversationSummary& c) { return c.id == id; });
  if (row == state_.conversations.end()) return;
  state_.editingId = id;
  state_.editText = row->name;
  publish();
}

void HistoryPage::save(const json& args) {
  const auto id = idArg(args);
  // Saving needs the row to be the one in edit and no other request to be marked busy, so a second
  // press during a save does nothing.
  if (state_.editingId != id || state_.busyId) return;
  const auto typed = stringField(args, "name").value_or("");
  // The text is kept as typed, so the publish below does not put the old name back into the field.
  // A name of blanks alone sends nothing and leaves the edit open.
  state_.editText = typed;
  const auto name = trimWhiteSpace(typed);
  if (name.empty()) return publish();
  state_.busyId = id;
  publish();
  // The coroutine gets strings of its own, as it can go on after this call and its locals have
  // ended.
  tasks_.spawn(saveName(tasks_.ticket(), id, std::string(name)));
}

// This ends the edit alone; a rename already sent goes on and still changes the name when it
// succeeds.
void HistoryPage::cancelRename(const json&) {
  if (!state_.editingId) return;
  state_.editingId.reset();
  state_.editText.clear();
  publish();
}

void HistoryPage::remove(const json& args) {
  const auto id = idArg(args);
  const bool listed = std::any_of(state_.conversations.begin(), state_.conversations.end(),
                                  [&](const ConversationSummary& c) { return c.id == id; });
  if (listed && state_.busyId != id) tasks_.spawn(confirmAndDelete(tasks_.ticket(), id));
}

// The filter does not change the rows, so they are not sent again.
void HistoryPage::filter(const json& args) {
  state_.filter = stringField(args, "text").value_or("");
  publishPage();
}

void HistoryPage::startLoad() {
  state_.loading = true;
  state_.error.clear();
  publish();
  tasks_.spawn(load(tasks_.ticket()));
}

// Sorting comes before the list is stored, so the rows are published in order. A failed load keeps
// the earlier conversations beside the error.
Task<void> HistoryPage::load(PageTasks::Ticket ticket) {
  auto listed = co_await attempt(endpoints_.listConversations(std::string(kSourceFilter)));
  if (!ticket.current()) co_return;
  if (listed) {
    sortByUpdate(*listed);
    state_.conversations = std::move(*listed);
  } else {
    state_.error = listed.failureText("Could not load conversation history");
  }
  state_.loading = false;
  publish();
}

Task<void> HistoryPage::saveName(PageTasks::Ticket ticket, std::string id, std::string name) {
  const auto renamed = co_await attempt(endpoints_.renameConversation(id, name));
  if (!ticket.current()) co_return;
  if (renamed) {
    // The row is looked up by id again because a load may have replaced the list during the wait.
    // Its place in the order stays the same until the next load.
    for (auto& conversation : state_.conversations)
      if (conversation.id == id) conversation.name = name;
    // The user may have begun to rename another row meanwhile, and that edit must survive. On
    // failure the edit stays open with the typed text.
    if (state_.editingId == id) {
      state_.editingId.reset();
      state_.editText.clear();
    }
  } else {
    state_.error = renamed.failureText("Could not rename the conversation");
  }
  // Deleting another row can take over busyId during the wait; the comparison leaves that mark in
  // place.
  if (state_.busyId == id) state_.busyId.reset();
  publish();
}

Task<void> HistoryPage::confirmAndDelete(PageTasks::Ticket ticket, std::string id) {
  json question{{"message", "Delete this conversation? This cannot be undone."}};
  // A view that went away or refused gave no answer, which is no.
  const auto answer = co_await attempt(context_.askView("confirm", std::move(question)));
  // Only a JSON true goes on to delete. The order matters too: a failed question has no answer to
  // read.
  if (!answer || *answer != true || !ticket.current()) co_return;
  // The row is marked busy after the yes, so while the question is open it can still be used, and
  // a no leaves nothing to undo.
  state_.busyId = id;
  publish();
  const auto deleted = co_await attempt(endpoints_.deleteConversation(id));
  if (!ticket.current()) co_return;
  if (deleted) {
    std::erase_if(state_.conversations, [&](const ConversationSummary& c) { return c.id == id; });
    // An edit of the deleted row ends with it, as editingId would otherwise name a row that is
    // gone.
    if (state_.editingId == id) state_.editingId.reset();
  } else {
    state_.error = deleted.failureText("Could not delete the conversation");
  }
  if (state_.busyId == id) state_.busyId.reset();
  publish();
}

// The rows go first because historyView reads rows_. They are built with the current time, so each
// full publish renews whatever depends on it.
void HistoryPage::publish() {
  rows_.publish(context_,
                historyRows(state_, static_cast<double>(context_.clock().nowMs()), context_.locale()));
  publishPage();
}

void HistoryPage::publishPage() {
  context_.publish("page.history", historyView(state_, rows_));
}

}  // namespace tavrel
