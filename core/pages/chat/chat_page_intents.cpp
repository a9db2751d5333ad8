/*
 * Turns the view's named intents into changes of the chat page. onIntent finds the handler in a
 * table; the handler checks its arguments, then changes page fields and publishes, or spawns a
 * task for work that has to wait. A task that touches the page afterwards carries a ticket and
 * asks whether it is still current once the wait is over. The intents that send a question meet in
 * spawnSend and differ in the SendOptions they pass.
 */
#include "core/base/white_space.hpp"
#include "core/chat/interaction/interaction_request.hpp"
#include "core/page/attempt.hpp"
#include "core/pages/chat/chat_page.hpp"
#include "core/services/setting_documents.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kHumanVerifiedKey = "tavrel_human_verified";
// Stands in for the question in onAskWithoutSaving when the import card holds a blank one.
constexpr std::string_view kAnalyseOnly =
    "Analyse the attached file(s) only. Do not save or import them; summarise what they contain and what "
    "stands out.";

std::string textOf(const json& args) {
  return stringField(args, "text").value_or("");
}

}  // namespace

const ChatPage::IntentEntry ChatPage::kIntents[] = {
    {"input", &ChatPage::onInput},
    {"send", &ChatPage::onSend},
    {"ask", &ChatPage::onAsk},
    {"stop", &ChatPage::onStop},
    {"attach", &ChatPage::onAttach},
    {"drop", &ChatPage::onDrop},
    {"removeStaged", &ChatPage::onRemoveStaged},
    {"mode", &ChatPage::onMode},
    {"newChat", &ChatPage::onNewChat},
    {"regenerate", &ChatPage::onRegenerate},
    {"dismissNotice", &ChatPage::onDismissNotice},
    {"copy", &ChatPage::onCopy},
    {"openPortal", &ChatPage::onOpenPortal},
    {"humanCheck", &ChatPage::onHumanCheck},
    {"decide", &ChatPage::onDecide},
    {"dismissDecision", &ChatPage::onDismissDecision},
    {"interactionOption", &ChatPage::onInteractionOption},
    {"saveIntegration", &ChatPage::onSaveIntegration},
    {"importToggle", &ChatPage::onImportToggle},
    {"importRemoveFile", &ChatPage::onImportRemoveFile},
    {"import", &ChatPage::onImport},
    {"askWithoutSaving", &ChatPage::onAskWithoutSaving},
    {"importCancel", &ChatPage::onImportCancel},
};

// The name must match exactly. An unknown intent matches no entry and changes nothing.
void ChatPage::onIntent(std::string_view name, const json& args) {
  for (const auto& [intent, handle] : kIntents)
    if (intent == name) return (this->*handle)(args);
}

// inputRevision_ stays as it is, because this text came from the view; clearInput raises it when
// the page itself changes the text.
void ChatPage::onInput(const json& args) {
  input_ = textOf(args);
  publishPage();
}

void ChatPage::onSend(const json&) {
  spawnSend({});
}

void ChatPage::onAsk(const json& args) {
  spawnSend({.text = textOf(args)});
}

void ChatPage::onStop(const json&) {
  stop();
}

void ChatPage::onAttach(const json&) {
  tasks_.spawn(attach(tasks_.ticket()));
}

// Without a readable dropId there is nothing to fetch, so no task is started.
void ChatPage::onDrop(const json& args) {
  if (const auto id = countField(args, "dropId")) tasks_.spawn(takeDrop(tasks_.ticket(), *id));
}

// Publishes only after a real removal: with two staged files, index 2 is refused and the page
// stays as it was.
void ChatPage::onRemoveStaged(const json& args) {
  if (const auto index = countField(args, "index"); index && files_.removeStaged(*index)) publishPage();
}

void ChatPage::onMode(const json& args) {
  const auto mode = stringField(args, "mode").value_or("");
  // Any other value is dropped before modeChosen_ or mode_ change, so mode_ and the stored
  // preference get one of these two words.
  if (mode != "agent" && mode != "chat") return;
  modeChosen_ = true;
  mode_ = mode;
  // The new mode shows before it is stored. The live slice carries agentMode too, so publishing
  // the page alone would leave it behind.
  publishAll();
  tasks_.spawn(writeMode(tasks_.ticket(), mode));
}

void ChatPage::onNewChat(const json&) {
  startNewChat();
}

void ChatPage::onRegenerate(const json&) {
  spawnSend({.kind = SendKind::Regenerate});
}

void ChatPage::onDismissNotice(const json&) {
  notice_.clear();
  publishPage();
}

void ChatPage::onCopy(const json& args) {
  // The index counts messages_, so with three messages index 3 copies nothing. The text is copied
  // into the request here, and later changes to the messages do not reach it.
  if (const auto index = countField(args, "index"); index && *index < messages_.size())
    tasks_.spawn(askViewQuietly("clipboard", json{{"text", messages_[*index].content}}));
}

void ChatPage::onOpenPortal(const json&) {
  tasks_.spawn(askViewQuietly("openWindow", json{{"url", portalPageUrl(context_.pageConfig(), "/ai")}}));
}

void ChatPage::onHumanCheck(const json& args) {
  // The callback reaches humanCheck_ first, even on a verified page. After that a missing token or
  // an earlier pass ends the handler, so a repeated callback does not write the storage entry
  // again.
  if (!humanCheck_.onWidgetCallback(args) || !humanCheck_.token() || verified()) return;
  // This flag alone satisfies verified(); if the storage write below fails, sending on this page
  // still works.
  humanVerified_ = true;
  tasks_.spawn(askViewQuietly("sessionStorageSet", json{{"key", kHumanVerifiedKey}, {"value", "1"}}));
  publishPage();
}

void ChatPage::onDecide(const json& args) {
  // The id is trimmed before it serves as the fallback label: " yes " without a label gives "yes"
  // for both. A blank id starts no task.
  auto option = std::string(trimWhiteSpace(stringField(args, "id").value_or("")));
  auto label = stringField(args, "label").value_or(option);
  if (!option.empty()) tasks_.spawn(answerDecision(tasks_.ticket(), std::move(option), std::move(label)));
}

void ChatPage::onDismissDecision(const json&) {
  keeper_.dismissDecision();
  publishPage();
}

void ChatPage::onInteractionOption(const json& args) {
  if (const auto text = textOf(args); !isBlank(text)) spawnSend({.kind = SendKind::SkipGate, .text = text});
}

void ChatPage::onSaveIntegration(const json& args) {
  // Needs a secure setup on show and no save under way, so a second click cannot start a second
  // save. Values that are missing or not an object are passed on as an empty object.
  if (!isSecureSetup(pendingInteraction_) || secureForm_.saving()) return;
  const auto values = args.find("values");
  tasks_.spawn(saveIntegration(tasks_.ticket(),
                               values != args.end() && values->is_object() ? *values : json::object()));
  // The save starts first (it runs until its first request), so its spinner shows now.
  tasks_.post([this] { publishPage(); });
}

void ChatPage::onImportToggle(const json& args) {
  const auto value = args.find("value");
  // Only a JSON boolean counts; the string "true" or the number 1 is ignored, since get<bool>()
  // needs the boolean type.
  if (value == args.end() || !value->is_boolean()) return;
  importCard_.toggle(stringField(args, "choice").value_or(""), value->get<bool>());
  publishPage();
}

void ChatPage::onImportRemoveFile(const json& args) {
  if (const auto index = countField(args, "index")) {
    importCard_.removeFile(*index);
    publishPage();
  }
}

void ChatPage::onImport(const json&) {
  // The busy check keeps a second click from starting the same import twice.
  if (importCard_.isOpen() && !importCard_.busy()) tasks_.spawn(runImport(tasks_.ticket()));
}

void ChatPage::onAskWithoutSaving(const json&) {
  if (!importCard_.isOpen() || importCard_.busy()) return;
  // Files and question are taken out before close(), so the send does not depend on what a closed
  // card still holds.
  auto files = importCard_.files();
  auto question = importCard_.question();
  if (isBlank(question)) question = kAnalyseOnly;
  importCard_.close();
  // This copy has to come before the next statement, which moves files away. It also lets the
  // send's situation see these files as the last ones.
  lastSend_.files = files;
  spawnSend({.kind = SendKind::AskOnly, .text = std::move(question), .files = std::move(files)});
  // sendMessage can return early without publishing, for example while a call runs; the closed
  // card must show even then.
  publishPage();
}

void ChatPage::onImportCancel(const json&) {
  importCard_.cancel();
  publishPage();
}

Task<void> ChatPage::attach(PageTasks::Ticket ticket) {
  auto files = co_await attempt(context_.chooseFiles(true));
  // Nothing picked is nothing to stage.
  if (files && ticket.current()) stage(std::move(*files));
}

Task<void> ChatPage::takeDrop(PageTasks::Ticket ticket, std::uint64_t dropId) {
  auto files = co_await attempt(context_.takeDroppedFiles(dropId));
  // A drop the view no longer holds stages nothing.
  if (files && ticket.current()) stage(std::move(*files));
}

void ChatPage::stage(std::vector<ViewFile> files) {
  // Without a refusal an earlier notice stays as it is.
  if (auto refused = files_.stage(std::move(files), context_.workers(), context_.executor()))
    notice_ = std::move(*refused);
  publishPage();
}

// Reads the stored preferences, changes one key and writes the whole object back. The ticket is
// asked after each read, before the next request is made.
Task<void> ChatPage::writeMode(PageTasks::Ticket ticket, std::string mode) {
  // A lenient read may still answer after the page went: it then writes nothing.
  const auto userId = co_await attempt(context_.identity().currentUserId());
  if (!ticket.current() || !userId || userId->empty()) co_return;
  SettingScope readScope{.userId = *userId};
  // Whatever else the stored preferences hold is written back as it was.
  auto preferences =
      co_await attempt(getSetting(context_.api(), "agent_preferences", std::move(readScope), json::object()));
  // Unread, the mode holds for this page all the same.
  if (!ticket.current() || !preferences) co_return;
  // A stored array or string would throw when indexed by a key, so anything but an object starts
  // again as an empty one.
  if (!preferences->is_object()) *preferences = json::object();
  (*preferences)["defaultMode"] = std::move(mode);
  // Built anew because the first scope was moved into the read.
  SettingScope writeScope{.userId = *userId};
  // The result is not looked at: a failed write leaves mode_ as chosen on this page.
  co_await attempt(
      setSetting(context_.api(), "agent_preferences", std::move(*preferences), std::move(writeScope)));
}

// Both arguments are taken by value, so the coroutine's own frame holds them across the wait.
Task<void> ChatPage::askViewQuietly(std::string kind, json args) {
  // The view could not do it; the page goes on as before.
  co_await attempt(context_.askView(std::move(kind), std::move(args)));
}

}  // namespace tavrel
