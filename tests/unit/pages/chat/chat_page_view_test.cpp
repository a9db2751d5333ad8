/*
 * Feeds chatPageView snapshots of a chat page and reads back three parts of the json it returns:
 * the cards, the empty page and the composer. A card or panel that shows is a json object and a
 * hidden one is not, so the tests ask is_object() rather than compare contents. No state passes
 * between the tests; each row is a complete snapshot.
 */
#include "core/pages/chat/chat_page_view.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

// A page with a decision, an interaction and an open import card all waiting.
ChatPageShown everythingWaiting() {
  return {.hasMessages = true,
          .hasLastQuestion = true,
          .decision = json{{"question", "Which sheet?"}},
          .interaction = json{{"kind", "choice"}},
          .interactionView = json{{"card", "interaction"}},
          .importCardOpen = true,
          .importCard = json{{"card", "import"}}};
}

TEST(ChatPageView, CardsWaitUnderTheMessagesAndTheImportCardGivesWay) {
  struct Case {
    const char* name;
    ChatPageShown shown;
    bool decision, importChoice, interaction, regenerate;
  };
  // Each copy departs from the full page in one respect, except onlyImport, so a changed result
  // points at the field that caused it.
  const auto waiting = everythingWaiting();
  auto sending = waiting, thinking = waiting, partial = waiting, noDecision = waiting,
       noInteraction = waiting, onlyImport = waiting;
  sending.sending = true;
  thinking.thinking = true;
  partial.partial = true;
  noDecision.decision = json();
  noInteraction.interaction = json();
  // Both have to go before the import card may show: with either a decision or an interaction
  // left, the rows below expect importChoice to stay hidden.
  onlyImport.decision = json();
  onlyImport.interaction = json();
  for (const auto& [name, shown, decision, importChoice, interaction, regenerate] :
       std::initializer_list<Case>{
           {"nothing running", waiting, true, false, true, true},
           {"answer running", sending, false, false, false, false},
           {"agent thinking", thinking, false, false, false, false},
           {"part of an answer", partial, false, false, false, false},
           {"interaction, no decision", noDecision, false, false, true, true},
           {"decision, no interaction", noInteraction, true, false, false, true},
           {"import card only", onlyImport, false, true, false, true},
       }) {
    SCOPED_TRACE(name);
    const auto cards = chatPageView(shown)["cards"];
    EXPECT_EQ(cards["decision"].is_object(), decision);
    EXPECT_EQ(cards["importChoice"].is_object(), importChoice);
    EXPECT_EQ(cards["interaction"].is_object(), interaction);
    // Unlike the cards above, this entry is a plain boolean, so it is compared by value.
    EXPECT_EQ(cards["regenerate"], regenerate);
  }
}

TEST(ChatPageView, TheEmptyPageShowsOnlyWhenNothingElseIs) {
  struct Case {
    const char* name;
    ChatPageShown shown;
    bool empty;
  };
  // The first row is a default ChatPageShown, so the defaults must describe a chat with nothing in
  // it. Every other row sets one field, which alone must hide the empty page.
  for (const auto& [name, shown, empty] : std::initializer_list<Case>{
           {"a new chat", {}, true},
           {"messages", {.hasMessages = true}, false},
           {"agent thinking", {.thinking = true}, false},
           {"part of an answer", {.partial = true}, false},
           {"decision gate asked", {.evaluating = true}, false},
           {"import card open", {.importCardOpen = true}, false},
       }) {
    EXPECT_EQ(chatPageView(shown)["empty"].is_object(), empty) << name;
  }
}

TEST(ChatPageView, SendsOnlyWordsOrFilesOnceVerified) {
  struct Case {
    const char* name;
    ChatPageShown shown;
    bool canSend, humanCheckShown;
  };
  const json check{{"siteKey", "k"}};
  // Rows that don't mention verified rely on its default letting a send through. A staged file is
  // enough without words, while white space counts as nothing typed.
  for (const auto& [name, shown, canSend, humanCheckShown] : std::initializer_list<Case>{
           {"nothing typed", {.input = ""}, false, false},
           {"white space only", {.input = " \n\t"}, false, false},
           {"words", {.input = "sales?"}, true, false},
           {"a staged file", {.staged = {{"a.csv", 3}}}, true, false},
           {"words, not verified", {.input = "sales?", .verified = false, .humanCheck = check}, false, true},
       }) {
    const auto composer = chatPageView(shown)["composer"];
    EXPECT_EQ(composer["canSend"], canSend) << name;
    EXPECT_EQ(composer["humanCheck"].is_object(), humanCheckShown) << name;
  }
}

}  // namespace
}  // namespace tavrel
