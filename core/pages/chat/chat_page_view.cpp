/*
 * Builds the JSON of the page slice straight from ChatPage's fields and publishes it beside the
 * messages and the live state. pageState decides which cards may show: they wait until the page is
 * idle and no partial answer is on screen, and some give way to others. The message list is held
 * as a shared object, so publishing it again does not rebuild it.
 */
#include "core/base/number_text.hpp"
#include "core/chat/chat_hints.hpp"
#include "core/base/white_space.hpp"
#include "core/chat/interaction/interaction_request.hpp"
#include "core/chat/staged_files.hpp"
#include "core/chat/suggested_prompts.hpp"
#include "core/pages/chat/chat_page.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kEmptyLine =
    "Ask me to analyse data, create reports, or take actions. Drag & drop a file anywhere on this page to "
    "attach it.";

}  // namespace

json ChatPage::pageState() const {
  const bool partial = call_.running() && !call_.answer().empty();
  // Holds the cards back while work is under way, so that none appears below an unfinished answer.
  const bool underMessages = !busy() && !partial;
  const auto& decision = keeper_.pendingDecision();
  const bool decisionPending = decision.is_object();
  const bool interactionPending = pendingInteraction_.is_object();
  // Stays null unless an interaction is pending and cards may show.
  json interaction;
  if (underMessages && interactionPending)
    interaction = isSecureSetup(pendingInteraction_) ? secureForm_.viewState()
                                                     : interactionCardView(pendingInteraction_);
  json staged = json::array();
  for (const auto& file : files_.staged())
    staged.push_back({{"name", file.name}, {"sizeText", fileSizeText(file.size())}});
  // The greeting needs a chat where nothing has happened: a running evaluation or an open import
  // card hides it even before the first message.
  const bool empty =
      messages_.empty() && !partial && !call_.thinking() && !evaluating_ && !importCard_.isOpen();
  // A blank input with one staged file can be sent; spaces alone cannot. A token count of zero
  // gives an empty text instead of "0 tokens". The import choice gives way to a pending
  // interaction or decision, while those two do not hide each other.
  return {
      {"header",
       {{"mode", mode_},
        {"tokensText",
         headerTokens_ > 0 ? localeNumberText(headerTokens_, context_.locale()) + " tokens" : ""}}},
      {"notice", notice_},
      {"empty",
       empty ? json{{"heading", greetingHeading(companyName_)}, {"line", kEmptyLine}, {"prompts", prompts_}}
             : json()},
      {"composer",
       {{"inputRevision", inputRevision_},
        {"input", input_},
        {"staged", std::move(staged)},
        {"busy", busy() || evaluating_},
        {"sending", call_.running()},
        {"canSend", verified() && (!isBlank(input_) || !files_.staged().empty())},
        {"humanCheck", verified() ? json() : humanCheck_.viewState()}}},
      {"cards",
       {{"decision", underMessages && decisionPending ? decisionCardView(decision, evaluating_) : json()},
        {"importChoice", underMessages && importCard_.isOpen() && !interactionPending && !decisionPending
                             ? importCard_.viewState()
                             : json()},
        {"interaction", std::move(interaction)},
        {"regenerate", underMessages && !lastQuestion_.empty()}}},
  };
}

void ChatPage::publishPage() {
  context_.publish("page.chat", pageState());
  // The frame shows it while other pages are on screen.
  const auto importing = importCard_.progressText();
  context_.publish("chat.import", importing.empty() ? json() : json{{"text", importing}});
}

// The cached slice is used as long as it exists, so code that changes messageViews_ has to reset
// messagesSlice_, or the old list is published again.
void ChatPage::publishMessages() {
  // Built again only when the messages changed: the publisher then compares it by identity.
  if (!messagesSlice_) messagesSlice_ = std::make_shared<const json>(json{{"messages", messageViews_}});
  context_.publishShared("chat.messages", messagesSlice_);
}

void ChatPage::publishLive() {
  AgentCall::LiveFacts facts{.evaluating = evaluating_, .agentMode = mode_ == "agent"};
  // elapsed is set only during a send, from the difference of two steady clock readings.
  if (sendStartMs_) facts.elapsed = std::chrono::milliseconds(context_.clock().steadyMs() - *sendStartMs_);
  context_.publish("chat.live", call_.liveState(facts));
}

void ChatPage::publishAll() {
  publishPage();
  publishMessages();
  publishLive();
}

}  // namespace tavrel
