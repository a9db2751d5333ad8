/*
 * Decides what one send from the chat asks, shows and uploads. draftSend gathers words and files
 * from the options, the composer or the last send; applyExecution may then reword the draft, and
 * planSend consumes it. The draft keeps the user's words apart from the text that is asked, so an
 * execution can change the question while the conversation still shows what was typed.
 */
#include "core/pages/chat/send_plan.hpp"

#include <algorithm>

#include "core/base/white_space.hpp"
#include "core/chat/files/attachment_context.hpp"
#include "core/chat/send_words.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kInspectFiles =
    "Inspect the attached file(s). Do not save or import them; just tell me what they contain.";
constexpr std::string_view kHelpQuestion = "What would you like me to help you with?";

// The pointer leads into files, so it holds only while that vector is unchanged. Of two files with
// one name the first is found.
const StagedFile* findByName(const std::vector<StagedFile>& files, const std::string& name) {
  const auto it =
      std::find_if(files.begin(), files.end(), [&](const StagedFile& f) { return f.name == name; });
  return it == files.end() ? nullptr : &*it;
}

// Two parts of a context, one blank line between them, empty parts left out.
std::string joinedContext(std::string first, const std::string& second) {
  if (first.empty()) return second;
  if (!second.empty()) first += "\n\n" + second;
  return first;
}

}  // namespace

std::optional<SendDraft> draftSend(const SendOptions& options, const SendSituation& situation) {
  const bool regenerate = options.kind == SendKind::Regenerate;
  SendDraft draft;
  draft.words = std::string(trimWhiteSpace(options.text ? *options.text : situation.composer));
  draft.text = draft.words;
  draft.files = regenerate ? situation.last.files : options.files ? *options.files : situation.staged;
  // && binds tighter than ?:, so Regenerate needs a last question, while any other send needs text
  // or at least one file.
  if (regenerate ? situation.lastQuestion.empty() : draft.text.empty() && draft.files.empty())
    return std::nullopt;
  // AskOnly wins over an explicit uploadAllowed of true. Regenerate repeats the earlier choice
  // instead of judging the text again.
  draft.uploadAllowed = regenerate ? situation.last.uploadAllowed
                                   : options.uploadAllowed.value_or(wantsSaving(draft.text)) &&
                                         options.kind != SendKind::AskOnly;
  draft.asksGate = options.kind == SendKind::Plain &&
                   (!draft.files.empty() || situation.decisionPending || situation.filesRemembered ||
                    (situation.agentMode && hasActionWord(draft.text)));
  return draft;
}

void applyExecution(SendDraft& draft, const ExecutionRequest& execution,
                    const std::vector<StagedFile>& remembered) {
  if (execution.message) draft.text = *execution.message;
  std::vector<StagedFile> required;
  for (const auto& name : execution.filesRequired) {
    const auto* file = findByName(remembered, name);
    if (!file) file = findByName(draft.files, name);
    if (file) required.push_back(*file);
  }
  // required holds copies because file may point into draft.files, which is replaced here. When no
  // name is known, the draft keeps its files.
  if (!required.empty()) draft.files = std::move(required);
}

// Files a.csv and b.csv without any words give "Attached: a.csv, b.csv".
std::string userWordsOf(const SendOptions& options, const std::string& words,
                        const std::vector<StagedFile>& files) {
  if (options.userWords) return *options.userWords;
  if (!words.empty()) return words;
  std::string names;
  for (const auto& file : files) names += (names.empty() ? "" : ", ") + file.name;
  return "Attached: " + names;
}

SendPlan planSend(const SendOptions& options, SendDraft draft, bool gateAnswered,
                  const std::string& untoldContext, const SendSituation& situation, std::string_view locale) {
  SendPlan plan;
  // The early return matters: the draft's files and text are moved out here. last takes the new
  // files but keeps the earlier upload choice and context.
  if (options.kind == SendKind::Plain && !gateAnswered && !draft.files.empty()) {
    plan.opensImportCard = true;
    plan.last = situation.last;
    plan.last.files = std::move(draft.files);
    plan.question = std::move(draft.text);
    return plan;
  }
  auto attachments = buildAttachmentContext(draft.files, draft.uploadAllowed, locale);
  plan.uploads = std::move(attachments.uploads);
  plan.temporary = !draft.files.empty() && !draft.uploadAllowed;
  if (options.kind == SendKind::Regenerate) {
    plan.replacesLastAnswer = true;
    plan.question = std::string(situation.lastQuestion);
    // A normal send stores its context with the attachment text already joined in, so
    // attachments.context is not added again.
    plan.context = situation.last.context;
    plan.last = situation.last;
    return plan;
  }
  plan.tellsImported = !options.context;
  plan.context = joinedContext(options.context ? *options.context : untoldContext, attachments.context);
  // An execution with an empty message can leave no text even without files; the help question
  // covers that.
  plan.question = !draft.text.empty()    ? draft.text
                  : !draft.files.empty() ? std::string(kInspectFiles)
                                         : std::string(kHelpQuestion);
  plan.userMessage = userWordsOf(options, draft.words, draft.files);
  // The files are moved last, since the question and the user message above still read them.
  plan.last = {std::move(draft.files), draft.uploadAllowed, plan.context};
  return plan;
}

}  // namespace tavrel
