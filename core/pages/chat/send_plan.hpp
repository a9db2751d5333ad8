#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/decision_gate.hpp"
#include "core/chat/files/staged_file.hpp"

namespace tavrel {

// The ways of asking: the composer and every plain question, Regenerate, a send that skips the
// decision gate (an interaction option, a decision's execution, the follow-ups of an import and
// of a secure setup), and "Ask about it without saving".
enum class SendKind { Plain, Regenerate, SkipGate, AskOnly };

struct SendOptions {
  SendKind kind = SendKind::Plain;
  std::optional<std::string> text;  // a plain send without one sends the composer's text
  std::optional<std::vector<StagedFile>> files;
  std::optional<bool> uploadAllowed;
  std::optional<std::string> context;
  std::optional<std::string> userWords;  // what the user's message shows instead of the text
};

// What Regenerate sends again.
struct LastSend {
  std::vector<StagedFile> files;
  bool uploadAllowed = false;
  std::string context;
};

// What the chat holds when a send starts.
struct SendSituation {
  const std::string& composer;            // the composer's text
  const std::vector<StagedFile>& staged;  // the files staged in the composer
  const LastSend& last;
  const std::string& lastQuestion;
  bool decisionPending = false;
  bool filesRemembered = false;  // files of earlier sends the gate may still ask for
  bool agentMode = false;
};

// A send before the decision gate.
struct SendDraft {
  std::string words;  // the trimmed words of the send or the composer
  std::string text;   // what is asked: the words, or what the gate's execution says instead
  std::vector<StagedFile> files;
  bool uploadAllowed = false;
  bool asksGate = false;  // the decision gate is asked first
};

// The draft of a send, or none when there is nothing to send.
std::optional<SendDraft> draftSend(const SendOptions& options, const SendSituation& situation);

// The execution the gate asked for: its words, and the files it names (from the remembered ones
// first) when it names any that are known.
void applyExecution(SendDraft& draft, const ExecutionRequest& execution,
                    const std::vector<StagedFile>& remembered);

// What the user's message of a send shows.
std::string userWordsOf(const SendOptions& options, const std::string& words,
                        const std::vector<StagedFile>& files);

// What a send does once the gate answered, or was not asked.
struct SendPlan {
  // Without the decision service's answer the user says what becomes of the files: the import
  // card opens on them with the text, and nothing is sent.
  bool opensImportCard = false;
  std::optional<std::string> userMessage;  // joins the conversation; none on Regenerate
  bool replacesLastAnswer = false;         // Regenerate drops the last answer
  std::string question;
  std::string context;
  bool tellsImported = false;  // the context describes the imported datasets not yet told
  std::vector<StagedFile> uploads;
  bool temporary = false;  // files travel with the question but are not kept
  LastSend last;           // what Regenerate sends again after this send
};

// `untoldContext` describes the imported datasets not yet described to the agent.
SendPlan planSend(const SendOptions& options, SendDraft draft, bool gateAnswered,
                  const std::string& untoldContext, const SendSituation& situation, std::string_view locale);

}  // namespace tavrel
