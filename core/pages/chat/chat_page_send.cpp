/*
 * Carries a question from the composer to its finished answer. sendMessage drafts it, waits for
 * file readings, may ask the decision gate, plans the send and hands the plan to startAgentCall;
 * the call then ends in one of the onCall handlers, which close through finish. answerDecision,
 * runImport and saveIntegration wait for their own result first and then enter sendMessage.
 * evaluating_ and call_.running() keep sends from overlapping, and tickets checked after a wait
 * stop results that come too late.
 */
#include <algorithm>

#include "core/base/white_space.hpp"
#include "core/chat/answer/message_view.hpp"
#include "core/chat/chat_hints.hpp"
#include "core/chat/interaction/interaction_request.hpp"
#include "core/chat/staging/staged_reading.hpp"
#include "core/chat/stream/answer_text.hpp"
#include "core/page/attempt.hpp"
#include "core/pages/chat/chat_page.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kNoAnswer = "I couldn't produce a complete response. Please try again.";
constexpr std::string_view kDecisionUnavailable =
    "The decision service is unavailable right now. Please try again.";
constexpr std::string_view kCancelled = "Cancelled — nothing was saved or changed.";
constexpr std::string_view kStopped = "Stopped.";

ChatMessage messageOf(std::string role, std::string content, bool error = false) {
  ChatMessage message;
  message.role = std::move(role);
  message.content = std::move(content);
  message.error = error;
  return message;
}

// {"a.csv", "b.csv"} becomes "a.csv, b.csv"; an empty list gives "".
std::string joinedNames(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// `usage.totalTokens` when it is a number, else 0.
double totalTokensOf(const json& usage) {
  const auto* tokens = firstPresent(usage, {"totalTokens"});
  return tokens && tokens->is_number() ? tokens->get<double>() : 0;
}

std::vector<AgentFile> agentFilesOf(const std::vector<StagedFile>& files) {
  std::vector<AgentFile> agentFiles;
  for (const auto& file : files) agentFiles.push_back({file.name, file.mimeType, file.content});
  return agentFiles;
}

}  // namespace

// The ticket is taken when the send is asked for, not when it first waits.
void ChatPage::spawnSend(SendOptions options) {
  tasks_.spawn(sendMessage(tasks_.ticket(), std::move(options)));
}

Task<void> ChatPage::sendMessage(PageTasks::Ticket ticket, SendOptions options) {
  const SendSituation situation{.composer = input_,
                                .staged = files_.staged(),
                                .last = lastSend_,
                                .lastQuestion = lastQuestion_,
                                .decisionPending = keeper_.pendingDecision().is_object(),
                                .filesRemembered = !files_.remembered().empty(),
                                .agentMode = mode_ == "agent"};
  auto draft = draftSend(options, situation);
  // A refused send ends here before any state has changed. A caller that set evaluating_ itself
  // must clear it first, as answerDecision does, or its own send stops at this line.
  if (call_.running() || evaluating_ || !verified() || !draft) co_return;
  // Started before the readings and the gate, so the elapsed time shown covers them too.
  setSendStart();
  if (!readingsDone(draft->files)) {
    // Each file was read once as it was staged; a reading still under way is awaited off the
    // core thread, as part of the send's working state, which Stop ends.
    evaluating_ = true;
    publishPage();
    publishLive();
    const auto read = co_await attempt(readTasks_.run(awaitReadings(draft->files)));
    if (!ticket.current() || !read) co_return;
    evaluating_ = false;
  }

  // Stays empty both when the gate is not asked and when it gives no answer. The send goes on
  // either way, and planSend learns which case it is from has_value().
  std::optional<GateResult> result;
  if (draft->asksGate) {
    // The ticket has to follow the restart, so that it belongs to this gate turn.
    gateTasks_.restart();
    const auto gate = gateTasks_.ticket();
    // A question without files of its own still tells the gate about the files it saw earlier.
    auto descriptors =
        draft->files.empty() ? files_.rememberedDescriptors() : describeAttachments(draft->files);
    evaluating_ = true;
    call_.clearProgress();
    publishPage();
    publishLive();
    // descriptors is copied, not moved, because remember() needs it after the wait. The history
    // does not yet hold this question, which goes separately as the message.
    GateTurn turn{.message = draft->text,
                  .conversationId = keeper_.conversationId(),
                  .mode = mode_,
                  .attachments = descriptors,
                  .sources = sources_,
                  .state = keeper_.conversationState(),
                  .history = messages_};
    result = co_await evaluateTurn(context_.api(), std::move(turn));
    // Stop or New Chat ended the wait; the late answer is dropped.
    if (!ticket.current() || !gate.current()) co_return;
    evaluating_ = false;
    if (result) {
      keeper_.applyGateResult(result->state, result->decision);
      // Must come before applyExecution, which is handed the remembered files and would otherwise
      // miss those of this draft.
      if (!draft->files.empty()) files_.remember(draft->files, std::move(descriptors));
      // The gate wants a choice first: its question joins the chat as the assistant's message and
      // the send ends without an agent call. The files stay in remembered_, where answerDecision
      // looks for them.
      if (result->decision.is_object()) {
        appendMessage(messageOf("user", userWordsOf(options, draft->text, draft->files)));
        appendMessage(messageOf("assistant", stringField(result->decision, "question").value_or("")));
        lastSend_.files = std::move(draft->files);
        files_.clearStaged();
        clearInput();
        lastQuestion_ = draft->text;
        clearSendStart();
        publishAll();
        co_return;
      }
      if (result->executionRequest) applyExecution(*draft, *result->executionRequest, files_.remembered());
    }
  }

  // The draft is moved into the plan and must not be read after this.
  auto plan = planSend(options, std::move(*draft), result.has_value(),
                       files_.untoldContext(context_.locale()), situation, context_.locale());
  // Has to precede the import card below, which opens with lastSend_.files.
  lastSend_ = plan.last;
  // The question waits in the card until the user chooses, so no message is added and no call
  // starts.
  if (plan.opensImportCard) {
    files_.clearStaged();
    clearInput();
    clearSendStart();
    importCard_.open(lastSend_.files, std::move(plan.question), ImportIntent::Data);
    publishAll();
    co_return;
  }
  // Marked only when the plan carries the dataset descriptions; otherwise a later send could no
  // longer add them through untoldContext.
  if (plan.tellsImported) files_.markAllTold();
  if (plan.replacesLastAnswer) {
    // Only an assistant message is replaced; if the chat ends with the user's question, it stays.
    // Both lists drop their last entry together, since they hold the same messages in the same
    // order.
    if (!messages_.empty() && messages_.back().role == "assistant") {
      messages_.pop_back();
      messageSlices_.dropLast();
    }
  } else {
    // A plan that neither opens the card nor replaces an answer must carry userMessage, which is
    // read here without a check.
    appendMessage(messageOf("user", *plan.userMessage));
    lastQuestion_ = plan.question;
    clearInput();
    files_.clearStaged();
  }
  startAgentCall(std::move(plan));
}

void ChatPage::startAgentCall(SendPlan plan) {
  // The notice and the interaction belong to the previous answer and would otherwise stand beside
  // the new one.
  notice_.clear();
  setPendingInteraction(json());
  AgentRequest request{.message = std::move(plan.question),
                       .context = std::move(plan.context),
                       .temporary = plan.temporary,
                       .conversationId = keeper_.conversationId(),
                       .files = agentFilesOf(plan.uploads),
                       .source = "tavrel-agent",
                       .workspaceId = "all",
                       .mode = mode_};
  call_.start(std::move(request));
  // Published after start(), so the slices already show the call as running.
  publishAll();
}

void ChatPage::onCallCompleted(const AgentCompletion& completion) {
  // The answer is read before finish() ends the call.
  auto cleaned = cleanAnswerText(trimWhiteSpace(call_.answer()));
  // The header adds up the answers: 1200 tokens and then 300 show as 1500. A missing or
  // non-numeric count adds nothing.
  if (const auto tokens = totalTokensOf(completion.usage); tokens > 0) headerTokens_ += tokens;
  if (completion.interaction.is_object()) setPendingInteraction(interactionRequestOf(completion.interaction));
  auto answer = messageOf("assistant", cleaned.empty() ? std::string(kNoAnswer) : std::move(cleaned));
  answer.sources = completion.sources;
  answer.richResponse = completion.richResponse;
  answer.interaction = completion.interaction;
  answer.usage = completion.usage;
  answer.elapsedMs = completion.elapsedMs;
  // Read before applyCompletion, which can give the conversation its id; navigate needs to know
  // whether there was one before.
  const bool hadId = keeper_.conversationId().has_value();
  // Copied because completion is only a reference, and the id is still needed after finish() has
  // ended the call.
  const auto conversationId = completion.conversationId;
  finish(std::move(answer));
  if (keeper_.applyCompletion(conversationId)) context_.navigate("/c/" + conversationId, !hadId);
  // Only a completed answer drops the remembered files here; after a failure or Stop they are
  // still there for the next gate turn.
  files_.forgetRemembered();
  publishPage();
}

void ChatPage::onCallFailed(std::string_view message, std::string_view code) {
  const bool hadId = keeper_.conversationId().has_value();
  const auto startedId = call_.startedId();
  const bool moved = keeper_.applyAgentError(startedId);
  const bool cancelled = code == "ABORTED";
  // What arrived before Stop or the failure stays as the answer.
  auto partial = cleanAnswerText(trimWhiteSpace(call_.answer()));
  // With "Sales rose" received, Stop leaves that one plain message, while a failure adds the error
  // as a second message after it. With nothing received, Stop leaves "Stopped." marked as an
  // error.
  if (cancelled) {
    finish(partial.empty() ? messageOf("assistant", std::string(kStopped), true)
                           : messageOf("assistant", std::move(partial)));
  } else {
    if (!partial.empty()) appendMessage(messageOf("assistant", std::move(partial)));
    finish(
        messageOf("assistant", agentErrorText(message, code, portalAccountUrl(context_.pageConfig())), true));
  }
  // The next question goes on in the conversation the service started, at its own address.
  if (moved && onScreen_) context_.navigate("/c/" + startedId, !hadId);
}

// There is no completion record here, so the message gets no sources, usage or elapsed time, and
// the conversation id stays as it was.
void ChatPage::onCallReturned() {
  auto cleaned = cleanAnswerText(trimWhiteSpace(call_.answer()));
  finish(messageOf("assistant", cleaned.empty() ? std::string(kNoAnswer) : std::move(cleaned)));
}

// Text still needed from call_ must be read before this, because the call is ended here.
// Publishing comes last, so the slices show the final message and the stopped clock together.
void ChatPage::finish(std::optional<ChatMessage> message) {
  if (message) appendMessage(std::move(*message));
  call_.finish();
  clearSendStart();
  publishAll();
}

Task<void> ChatPage::answerDecision(PageTasks::Ticket ticket, std::string option, std::string label) {
  if (evaluating_ || call_.running()) co_return;
  gateTasks_.restart();
  const auto gate = gateTasks_.ticket();
  evaluating_ = true;
  call_.clearProgress();
  setSendStart();
  publishPage();
  publishLive();
  // The choice travels as option with an empty message, which sets it apart from a typed question.
  GateTurn turn{.message = "",
                .option = std::move(option),
                .conversationId = keeper_.conversationId(),
                .mode = mode_,
                .attachments = files_.rememberedDescriptors(),
                .sources = sources_,
                .state = keeper_.conversationState(),
                .history = messages_};
  auto result = co_await evaluateTurn(context_.api(), std::move(turn));
  if (!ticket.current() || !gate.current()) co_return;
  evaluating_ = false;
  // The pending decision is left untouched, so its card can be answered again after the notice.
  if (!result) {
    clearSendStart();
    notice_ = kDecisionUnavailable;
    publishAll();
    co_return;
  }
  keeper_.applyGateResult(result->state, result->decision);
  // One choice can lead to another: the label becomes the user's message and the next question
  // follows it.
  if (result->decision.is_object()) {
    appendMessage(messageOf("user", label));
    appendMessage(messageOf("assistant", stringField(result->decision, "question").value_or("")));
    clearSendStart();
    publishAll();
    co_return;
  }
  const auto& state = result->state;
  const auto& execution = result->executionRequest;
  // With nothing to execute, or a denied approval, no agent call is made, and both the remembered
  // and the staged files are dropped.
  if (!execution || stringField(state, "approval_state") == "denied") {
    appendMessage(messageOf("user", label));
    appendMessage(messageOf("assistant", std::string(kCancelled)));
    files_.forgetRemembered();
    files_.clearStaged();
    clearSendStart();
    publishAll();
    co_return;
  }
  std::vector<StagedFile> files;
  // An empty list of required files means all remembered ones. Otherwise each name must be found:
  // with "a.csv" and "b.csv" required and only "a.csv" remembered, nothing is sent and the notice
  // names both.
  if (execution->filesRequired.empty()) files = files_.remembered();
  for (const auto& name : execution->filesRequired) {
    const auto* file = files_.findRemembered(name);
    if (!file) {
      clearSendStart();
      notice_ = "Please re-attach " + joinedNames(execution->filesRequired) + " to continue.";
      publishAll();
      co_return;
    }
    files.push_back(*file);
  }
  const auto* selected = firstPresent(state, {"selected_options"});
  const auto usage = selected ? stringField(*selected, "usage") : std::nullopt;
  const auto& contexts = execution->contexts;
  // A usage of "conversation" alone gives false; with the context "knowledge" it gives true.
  // Without a usage, only the contexts decide.
  const bool uploadAllowed = (usage && *usage != "conversation") ||
                             std::any_of(contexts.begin(), contexts.end(), [](const std::string& context) {
                               return context == "organisational" || context == "knowledge";
                             });
  SendOptions send{.kind = SendKind::SkipGate,
                   .text = execution->message.value_or(input_),
                   .files = std::move(files),
                   .uploadAllowed = uploadAllowed,
                   .userWords = std::move(label)};
  // sendMessage sets the start time again, so the elapsed time counts from here and not from the
  // click on the decision.
  co_await sendMessage(ticket, std::move(send));
}

Task<void> ChatPage::runImport(PageTasks::Ticket ticket) {
  // Taken before the import, so a New Chat during it can be noticed afterwards.
  const auto chat = chatTasks_.ticket();
  auto result = co_await importCard_.runImport();
  if (!ticket.current()) co_return;
  if (!result) {
    publishPage();
    co_return;
  }
  files_.addImported(result->records);
  // draftSend is given lastSend_, so the imported files are taken out of it here.
  lastSend_.files.clear();
  for (auto& message : result->messages) appendMessage(std::move(message));
  publishAll();
  // The question belonged to the chat that New Chat ended.
  if (result->question.empty() || !chat.current()) co_return;
  // The follow-up question carries these records; later sends need not describe them again.
  files_.markTold(result->records);
  SendOptions send{.kind = SendKind::SkipGate,
                   .text = result->question,
                   .files = std::vector<StagedFile>{},
                   .context = buildImportedContext(result->records, context_.locale())};
  co_await sendMessage(ticket, std::move(send));
}

Task<void> ChatPage::saveIntegration(PageTasks::Ticket ticket, json values) {
  // A copy to compare with after the save: a new answer may have replaced or cleared the
  // interaction meanwhile.
  const auto interaction = pendingInteraction_;
  const auto chat = chatTasks_.ticket();
  auto name = co_await secureForm_.save(std::move(values));
  if (!ticket.current()) co_return;
  // Published even when no name came back, so the form shows how the save ended.
  publishPage();
  // The conversation moved on meanwhile: the saved setup is not announced into another one.
  if (!name || !chat.current() || pendingInteraction_ != interaction) co_return;
  setPendingInteraction(json());
  // The message is built from the name that save() returns; the entered values are not put into
  // it.
  SendOptions send{.kind = SendKind::SkipGate,
                   .text = "I saved the secure configuration for " + *name +
                           ". Do not repeat any credentials. Tell me the safest next step to verify the "
                           "connection and make its data available."};
  co_await sendMessage(ticket, std::move(send));
}

// The form is started only for a secure setup. Any other interaction, or null, leaves the form's
// state alone.
void ChatPage::setPendingInteraction(json interaction) {
  pendingInteraction_ = std::move(interaction);
  if (isSecureSetup(pendingInteraction_)) secureForm_.start(pendingInteraction_);
}

// One of the three is enough: no check required, a pass known from the session, or a pass on this
// page.
bool ChatPage::verified() const {
  return !humanCheck_.required() || sessionVerified_ || humanVerified_;
}

// Calling this again during a send restarts the count. The ticker runs exactly as long as
// sendStartMs_ is set.
void ChatPage::setSendStart() {
  sendStartMs_ = context_.clock().steadyMs();
  ticker_.start();
}

void ChatPage::clearSendStart() {
  sendStartMs_.reset();
  ticker_.stop();
}

void ChatPage::clearInput() {
  input_.clear();
  ++inputRevision_;
}

// The view entry is built first, because the message is moved away in the next statement. Messages
// are added here so that messages_ and messageSlices_ keep matching entries.
void ChatPage::appendMessage(ChatMessage message) {
  messageSlices_.append(messageView(message, context_.locale()));
  messages_.push_back(std::move(message));
}

void ChatPage::clearMessages() {
  messages_.clear();
  messageSlices_.clear();
}

}  // namespace tavrel
