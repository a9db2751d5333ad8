/*
 * Decides whether a turn goes on to the agent or first back to the user as a question.
 * evaluateTurn checks the fields, completes the state and then follows the first case that
 * applies: a chosen option, attached files, a destructive word in agent mode, or plain words. A
 * question leaves its message and files in pending_action; answerChoice later reads them from
 * there to build the execution request, and settle closes the question. Nothing is kept here
 * between turns, so the state carries all the memory.
 */
#include "sandbox/decision_service.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace tavrel::sandbox {
namespace {

// These ids go out with the options and come back as the user's choice, so the questions and
// answerChoice must use the same text.
constexpr std::string_view kCancel = "confirm:cancel";
constexpr std::string_view kApprove = "approval:approve";
constexpr std::string_view kDeny = "approval:deny";

std::string lowerCase(std::string text) {
  // std::tolower is undefined for negative values other than EOF, which a plain char can hold for
  // non-ASCII bytes, hence the unsigned char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Finds parts of words as well: "important" counts as a mention of "import". The text must already
// be in lower case.
bool mentionsAny(const std::string& lowerText, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return lowerText.find(word) != std::string::npos; });
}

bool refusesSaving(const std::string& lowerText) {
  return mentionsAny(lowerText,
                     {"don't", "do not", "dont", "without sav", "just look", "only look", "inspect only"});
}

std::string textField(const Json& body, const char* name) {
  // Missing and null both become the empty string, which evaluateTurn reads as not given.
  const auto it = body.find(name);
  if (it == body.end() || it->is_null()) return {};
  if (!it->is_string()) throw std::invalid_argument(std::string(name) + " must be a text");
  return it->get<std::string>();
}

std::vector<std::string> attachmentNames(const Json& body) {
  std::vector<std::string> names;
  const auto it = body.find("attachments");
  if (it == body.end() || it->is_null()) return names;
  if (!it->is_array()) throw std::invalid_argument("attachments must be a list");
  for (const auto& attachment : *it) {
    // The checks below test the type first, so the end iterator that stands in for a non-object is
    // never dereferenced.
    const auto name = attachment.is_object() ? attachment.find("name") : attachment.end();
    if (!attachment.is_object() || name == attachment.end() || !name->is_string() ||
        name->get<std::string>().empty())
      throw std::invalid_argument("each attachment needs a name");
    names.push_back(name->get<std::string>());
  }
  return names;
}

// An open question as this service writes it: {"kind", "message", "files": [names]}.
bool isPendingAction(const Json& pending) {
  // The state travels through the client and may come back altered, so the shape is checked here;
  // later code reads message and files without testing them.
  if (!pending.is_object()) return false;
  const auto kind = pending.find("kind"), message = pending.find("message"), files = pending.find("files");
  return kind != pending.end() && kind->is_string() && message != pending.end() && message->is_string() &&
         files != pending.end() && files->is_array() &&
         std::all_of(files->begin(), files->end(), [](const Json& name) { return name.is_string(); });
}

// The request's state, else the stored one, with every field this service reads in place.
Json stateOf(const Json& body, const Json& storedState) {
  const auto given = body.find("state");
  if (given != body.end() && !given->is_null() && !given->is_object())
    throw std::invalid_argument("state must be a record");
  // The request's state replaces the stored one as a whole; the two are not merged. A null state
  // counts as absent.
  Json state = given != body.end() && given->is_object() ? *given
               : storedState.is_object()                 ? storedState
                                                         : Json::object();
  // From here on, a field of the wrong type is replaced by its default instead of refused, and
  // fields this service does not know stay in place.
  if (!state.contains("unresolved_questions") || !state["unresolved_questions"].is_array())
    state["unresolved_questions"] = Json::array();
  if (!state.contains("selected_options") || !state["selected_options"].is_object())
    state["selected_options"] = Json::object();
  if (!state.contains("approval_state") || !state["approval_state"].is_string())
    state["approval_state"] = "none";
  if (!isPendingAction(state.value("pending_action", Json()))) state["pending_action"] = nullptr;
  if (!state.contains("turn") || !state["turn"].is_number_integer()) state["turn"] = 0;
  return state;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

Json option(std::string_view id, std::string_view label, std::string_view description) {
  return Json{{"id", id}, {"label", label}, {"description", description}};
}

Json fileDecision(const std::vector<std::string>& files) {
  return Json{
      {"question", "What should I do with " + joined(files) + "?"},
      {"detail",
       "I can use it in this conversation only, import it as a data source, or add it to AI "
       "Knowledge."},
      {"options",
       Json::array(
           {option("usage:conversation", "Just look at it",
                   "Use it in this conversation only; nothing is saved."),
            option("usage:data", "Import as data", "Save its rows as a data source of the workspace."),
            option("usage:knowledge", "Add to AI Knowledge", "Keep it as a document the agent can cite."),
            option(kCancel, "Cancel", "Do nothing with the file.")})},
      {"allowFreeText", true}};
}

Json approvalDecision(const std::string& message) {
  return Json{{"question", "Should I go ahead with this: \"" + message + "\"?"},
              {"detail", "This changes your workspace."},
              {"options", Json::array({option(kApprove, "Yes, go ahead", "Carry out the action."),
                                       option(kDeny, "No, leave it", "Change nothing."),
                                       option(kCancel, "Cancel", "Forget the request.")})},
              {"allowFreeText", false}};
}

// The `usage` and the execution contexts of a choice about attached files.
std::pair<std::string, Json> usageOfChoice(const std::string& choice) {
  // A colon marks an id, so words are only searched in a text without one. "Please save it" gives
  // organisational; "Don't save it" is caught by refusesSaving and falls through to conversation,
  // the result with no contexts.
  const auto text = lowerCase(choice);
  if (text == "usage:knowledge" || (text.find(':') == std::string::npos && mentionsAny(text, {"knowledge"})))
    return {"knowledge", Json::array({"knowledge"})};
  if (text == "usage:data" || (text.find(':') == std::string::npos && !refusesSaving(text) &&
                               mentionsAny(text, {"import", "save", "keep", "store"})))
    return {"organisational", Json::array({"organisational"})};
  return {"conversation", Json::array()};
}

std::string defaultMessage(const std::string& usage) {
  if (usage == "organisational")
    return "Import the attached file(s) as a data source and summarise what they hold.";
  if (usage == "knowledge") return "Add the attached document(s) to AI Knowledge and summarise them.";
  return "Inspect the attached file(s). Do not save or import them; just tell me what they contain.";
}

// pending needs message and files but no kind. With an empty message, files ["a.pdf"] and usage
// "knowledge", the request gets the default wording, files_required ["a.pdf"] and contexts
// ["knowledge"].
Json executionFor(const Json& pending, const std::string& usage, Json contexts) {
  const auto message = pending["message"].get<std::string>();
  Json request{{"message", message.empty() ? defaultMessage(usage) : message}};
  if (!pending["files"].empty()) request["files_required"] = pending["files"];
  request["contexts"] = std::move(contexts);
  return request;
}

// Closes the open question; selected_options and turn are left as they are, so earlier choices
// remain on record.
void settle(Json& state, const std::string& approval) {
  state["unresolved_questions"] = Json::array();
  state["approval_state"] = approval;
  state["pending_action"] = nullptr;
}

Evaluation answerChoice(Json state, const std::string& choice) {
  // A copy, because settle sets the field to null before the request is built from it.
  const Json pending = state["pending_action"];
  // Cancelling comes first, so it works for either kind of question and even when none is open;
  // neither a decision nor a request results.
  if (choice == kCancel || lowerCase(choice) == "cancel") {
    settle(state, "cancelled");
    return {std::move(state), Json(), Json()};
  }
  if (pending.is_null()) {
    // Nothing was asked: the choice goes on as words of the user.
    settle(state, "none");
    return {std::move(state), Json(), Json{{"message", choice}}};
  }
  if (pending.value("kind", std::string()) == "approval") {
    // Anything but the approving option denies; a denial still names what was asked, and its
    // approval state is what stops it.
    const std::string approval = choice == kApprove ? "approved" : "denied";
    state["selected_options"]["approval"] = approval;
    settle(state, approval);
    return {std::move(state), Json(), Json{{"message", pending["message"]}}};
  }
  auto [usage, contexts] = usageOfChoice(choice);
  state["selected_options"]["usage"] = usage;
  settle(state, "approved");
  auto request = executionFor(pending, usage, std::move(contexts));
  return {std::move(state), Json(), std::move(request)};
}

}  // namespace

Evaluation evaluateTurn(const Json& body, const Json& storedState) {
  if (!body.is_object()) throw std::invalid_argument("The body must be a JSON object");
  const auto message = textField(body, "message");
  const auto choice = textField(body, "option");
  const auto files = attachmentNames(body);
  const bool agentMode = textField(body, "mode") == "agent";
  auto state = stateOf(body, storedState);
  state["turn"] = state["turn"].get<std::int64_t>() + 1;
  // An option outranks the rest: message, attachments and mode were checked for type but have no
  // further effect.
  if (!choice.empty()) return answerChoice(std::move(state), choice);

  const auto text = lowerCase(message);
  if (!files.empty()) {
    if (refusesSaving(text) || mentionsAny(text, {"import", "save", "upload", "knowledge"})) {
      // The words already say what to do with the files.
      auto [usage, contexts] = usageOfChoice(refusesSaving(text) ? "usage:conversation" : message);
      state["selected_options"]["usage"] = usage;
      settle(state, "approved");
      return {std::move(state), Json(),
              executionFor(Json{{"message", message}, {"files", files}}, usage, std::move(contexts))};
    }
    state["unresolved_questions"] = Json::array({"attachment_usage"});
    state["pending_action"] = Json{{"kind", "attachment_usage"}, {"message", message}, {"files", files}};
    return {std::move(state), fileDecision(files), Json()};
  }
  if (agentMode && mentionsAny(text, {"delete", "remove", "disconnect"})) {
    state["unresolved_questions"] = Json::array({"approval"});
    // The files list is empty but must be present, since isPendingAction would otherwise drop the
    // action on the next turn.
    state["pending_action"] = Json{{"kind", "approval"}, {"message", message}, {"files", Json::array()}};
    return {std::move(state), approvalDecision(message), Json()};
  }
  // New words while a question is open replace it; its files are only looked at.
  const Json pending = state["pending_action"];
  // Read first and handed back to settle, so plain words close the question without changing the
  // last approval result.
  const auto approval = state["approval_state"].get<std::string>();
  settle(state, approval);
  Json request{{"message", message}};
  if (pending.is_object() && !pending["files"].empty()) request["files_required"] = pending["files"];
  return {std::move(state), Json(), std::move(request)};
}

}  // namespace tavrel::sandbox
