/*
 * Follows a send from the chat to the conversation. draftSend picks the words, files and upload
 * flag from the options and the chat's situation, and says whether the gate is asked;
 * applyExecution lays the gate's answer over that draft; planSend decides what is shown, asked and
 * uploaded, or that the import card opens instead. Most tests hand one step a prepared input,
 * while the regenerate test runs draftSend into planSend as a real send does.
 */
#include "core/pages/chat/send_plan.hpp"

#include <gtest/gtest.h>

#include "core/chat/files/file_reading.hpp"

namespace tavrel {
namespace {

// A staged file, a spreadsheet read already.
StagedFile fileNamed(std::string name, std::string content = "notes") {
  // The content matters only where two files share a name and their bytes must tell them apart;
  // elsewhere the default does.
  return stageFileReadNow(std::move(name), "text/plain",
                          std::make_shared<const std::string>(std::move(content)));
}

std::vector<std::string> namesOf(const std::vector<StagedFile>& files) {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.name);
  return names;
}

// What the chat holds: a composer, staged files, the last send and question.
struct Chat {
  std::string composer;
  std::vector<StagedFile> staged;
  LastSend last;
  std::string lastQuestion;
  // Either of the next two flags is enough to have the gate asked, even for words like "yes" or
  // "go on". agentMode starts out true, so a row about chat mode has to turn it off.
  bool decisionPending = false;
  bool filesRemembered = false;
  bool agentMode = true;

  // Designated initializers must follow the order in which SendSituation declares its members, so
  // reordering that struct breaks this one.
  SendSituation situation() const {
    return {.composer = composer,
            .staged = staged,
            .last = last,
            .lastQuestion = lastQuestion,
            .decisionPending = decisionPending,
            .filesRemembered = filesRemembered,
            .agentMode = agentMode};
  }
};

TEST(DraftSend, TakesTheWordsFilesAndUploadFlagAndSaysWhenTheGateIsAsked) {
  struct Case {
    std::string_view name;
    SendOptions options;
    Chat chat;
    // When false, the columns after it are only filler and are not compared.
    bool sends;
    std::string words;
    std::vector<std::string> files;
    bool uploadAllowed;
    bool asksGate;
  };
  // The spaces around the words show the trimming. The same chat serves the row with its own text
  // and files, where neither "what is in it" nor a.txt may leak into the draft: the given empty
  // list wins over the staged file.
  const Chat withFile{.composer = "  what is in it  ", .staged = {fileNamed("a.txt")}};
  // Rows whose options name a kind expect no gate, even AskOnly with a file attached. "save it"
  // there would read as a wish to save, yet the upload stays off. Regenerate leaves the words
  // empty although the last question is "q", because planSend puts that question in later; what it
  // takes here are the last send's files and upload flag.
  for (const auto& c : std::initializer_list<Case>{
           {"the composer's trimmed words", {}, {.composer = "  hello  "}, true, "hello", {}, false, false},
           {"nothing to send", {}, {.composer = "   "}, false, "", {}, false, false},
           {"an action word in agent mode asks the gate",
            {},
            {.composer = "create a report"},
            true,
            "create a report",
            {},
            false,
            true},
           {"an action word in chat mode does not",
            {},
            {.composer = "create a report", .agentMode = false},
            true,
            "create a report",
            {},
            false,
            false},
           {"staged files ask the gate", {}, withFile, true, "what is in it", {"a.txt"}, false, true},
           {"a pending decision asks the gate",
            {},
            {.composer = "yes", .decisionPending = true},
            true,
            "yes",
            {},
            false,
            true},
           {"remembered files ask the gate",
            {},
            {.composer = "go on", .filesRemembered = true},
            true,
            "go on",
            {},
            false,
            true},
           {"saving words allow the upload",
            {},
            {.composer = "save this file", .staged = {fileNamed("a.txt")}},
            true,
            "save this file",
            {"a.txt"},
            true,
            true},
           {"a send's own text and files",
            {.kind = SendKind::SkipGate, .text = "option", .files = {{}}},
            withFile,
            true,
            "option",
            {},
            false,
            false},
           {"ask only never uploads",
            {.kind = SendKind::AskOnly, .text = "save it", .files = {{fileNamed("b.csv")}}},
            {},
            true,
            "save it",
            {"b.csv"},
            false,
            false},
           {"regenerate without a last question sends nothing",
            {.kind = SendKind::Regenerate},
            {.composer = "x"},
            false,
            "",
            {},
            false,
            false},
           {"regenerate sends the last files again",
            {.kind = SendKind::Regenerate},
            {.last = {.files = {fileNamed("c.txt")}, .uploadAllowed = true}, .lastQuestion = "q"},
            true,
            "",
            {"c.txt"},
            true,
            false},
       }) {
    const auto chat = c.chat;
    const auto draft = draftSend(c.options, chat.situation());
    // Stops the whole test at a mismatch, so rows after a failing one are not run.
    ASSERT_EQ(draft.has_value(), c.sends) << c.name;
    if (!draft) continue;
    EXPECT_EQ(draft->words, c.words) << c.name;
    EXPECT_EQ(namesOf(draft->files), c.files) << c.name;
    EXPECT_EQ(draft->uploadAllowed, c.uploadAllowed) << c.name;
    EXPECT_EQ(draft->asksGate, c.asksGate) << c.name;
  }
}

TEST(ApplyExecution, TakesTheGatesWordsAndTheFilesItNames) {
  const std::vector<StagedFile> remembered{fileNamed("a.txt", "remembered")};
  // a.txt exists twice with different bytes, and b.txt is a file the gate doesn't name. Of the
  // required names, a.txt is found among the remembered files and gone.txt nowhere, so a.txt alone
  // remains.
  SendDraft draft{.words = "hi", .text = "hi", .files = {fileNamed("a.txt", "new"), fileNamed("b.txt")}};
  applyExecution(draft, ExecutionRequest{.message = "do it", .filesRequired = {"a.txt", "gone.txt"}},
                 remembered);
  EXPECT_EQ(draft.text, "do it");
  // The words stay the user's own, since planSend shows words and asks text.
  EXPECT_EQ(draft.words, "hi");
  ASSERT_EQ(namesOf(draft.files), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(draft.files[0].bytes(), "remembered");  // the remembered file comes first

  // The request carries no message, so the text must survive, and its only file name is unknown.
  // Dropping b.txt here would send the question without the file it is about.
  SendDraft unnamed{.text = "hi", .files = {fileNamed("b.txt")}};
  applyExecution(unnamed, ExecutionRequest{.filesRequired = {"gone.txt"}}, remembered);
  EXPECT_EQ(unnamed.text, "hi");
  EXPECT_EQ(namesOf(unnamed.files), std::vector<std::string>{"b.txt"});  // none known: all stay
}

TEST(PlanSend, SaysWhatJoinsTheConversationAndWhatIsAsked) {
  struct Case {
    std::string_view name;
    SendOptions options;
    SendDraft draft;
    // Decides what becomes of attached files: false opens the import card, true lets them go out
    // with the question.
    bool gateAnswered;
    // Text about datasets the conversation hasn't heard of. It becomes the context unless the
    // options bring their own.
    std::string untold;
    bool opensCard;
    std::optional<std::string> userMessage;
    std::string question;
    std::string context;
    // Stays true even when the untold text is empty; a context given by the options turns it off,
    // as the untold text is then not sent.
    bool tellsImported;
    // Holds for files that travel without leave to keep them, so it needs both an upload and
    // uploadAllowed being false.
    bool temporary;
    std::vector<std::string> uploads;
  };
  // Built field by field because fileNamed gives every file the type text/plain.
  const auto pdf = StagedFile{"r.pdf", "application/pdf", std::make_shared<const std::string>("%PDF")};
  // Empty words and empty text have separate fallbacks. The shown message becomes the options'
  // userWords ("Yes") or the list of attached names, while the question becomes a fixed sentence,
  // one for a send with files and another for one without.
  for (const auto& c : std::initializer_list<Case>{
           {"a plain question",
            {},
            {.words = "hi", .text = "hi"},
            false,
            "",
            false,
            "hi",
            "hi",
            "",
            true,
            false,
            {}},
           {"the untold datasets go with it",
            {},
            {.words = "hi", .text = "hi"},
            false,
            "Datasets: x",
            false,
            "hi",
            "hi",
            "Datasets: x",
            true,
            false,
            {}},
           {"a given context replaces them",
            {.kind = SendKind::SkipGate, .context = "Imported: y"},
            {.words = "go", .text = "go"},
            false,
            "Datasets: x",
            false,
            "go",
            "go",
            "Imported: y",
            false,
            false,
            {}},
           {"without the gate's answer files open the import card",
            {},
            {.words = "look", .text = "look", .files = {pdf}},
            false,
            "",
            true,
            std::nullopt,
            "look",
            "",
            false,
            false,
            {}},
           {"with it they travel, not kept",
            {},
            {.words = "", .text = "", .files = {pdf}},
            true,
            "",
            false,
            "Attached: r.pdf",
            "Inspect the attached file(s). Do not save or import them; just tell me what they contain.",
            "",
            true,
            true,
            {"r.pdf"}},
           {"kept when the upload is allowed",
            {},
            {.words = "save", .text = "save", .files = {pdf}, .uploadAllowed = true},
            true,
            "",
            false,
            "save",
            "save",
            "",
            true,
            false,
            {"r.pdf"}},
           {"the gate's words are asked, the user's shown",
            {},
            {.words = "hi", .text = "run the report"},
            true,
            "",
            false,
            "hi",
            "run the report",
            "",
            true,
            false,
            {}},
           {"a decision's execution shows its label",
            {.kind = SendKind::SkipGate, .userWords = "Yes"},
            {.words = "", .text = ""},
            false,
            "",
            false,
            "Yes",
            "What would you like me to help you with?",
            "",
            true,
            false,
            {}},
       }) {
    // An empty chat, so everything in the plan has to come from the options, the draft and the
    // untold text.
    const Chat chat;
    const auto plan = planSend(c.options, c.draft, c.gateAnswered, c.untold, chat.situation(), "en-US");
    EXPECT_EQ(plan.opensImportCard, c.opensCard) << c.name;
    EXPECT_EQ(plan.userMessage, c.userMessage) << c.name;
    EXPECT_EQ(plan.question, c.question) << c.name;
    if (c.opensCard) {
      // The files must be kept in last, as no upload happens while the import card is open. The
      // columns below don't apply to that row.
      EXPECT_EQ(namesOf(plan.last.files), namesOf(c.draft.files)) << c.name;
      continue;
    }
    EXPECT_EQ(plan.context, c.context) << c.name;
    EXPECT_EQ(plan.tellsImported, c.tellsImported) << c.name;
    EXPECT_EQ(plan.temporary, c.temporary) << c.name;
    EXPECT_EQ(namesOf(plan.uploads), c.uploads) << c.name;
    EXPECT_FALSE(plan.replacesLastAnswer) << c.name;
    // The context used is remembered with the send, which is what lets a later regenerate ask with
    // the same one.
    EXPECT_EQ(plan.last.context, c.context) << c.name;
  }
}

TEST(PlanSend, RegenerateAsksTheLastQuestionAgainInPlaceOfTheLastAnswer) {
  Chat chat{.last = {.files = {}, .uploadAllowed = false, .context = "Earlier context"},
            .lastQuestion = "What changed?"};
  const SendOptions options{.kind = SendKind::Regenerate};
  auto draft = draftSend(options, chat.situation());
  ASSERT_TRUE(draft);
  // Untold datasets are passed in on purpose. Regenerating repeats the earlier context instead, so
  // tellsImported must be false or the datasets would count as told without having been sent.
  const auto plan = planSend(options, *draft, false, "Datasets: x", chat.situation(), "en-US");
  EXPECT_TRUE(plan.replacesLastAnswer);
  EXPECT_FALSE(plan.userMessage);
  EXPECT_EQ(plan.question, "What changed?");
  EXPECT_EQ(plan.context, "Earlier context");
  EXPECT_FALSE(plan.tellsImported);
}

}  // namespace
}  // namespace tavrel
