/*
 * Gathers the page's state and publishes it as separate slices: the page itself, the messages, and
 * the live state of a running call. shown() takes a snapshot that chatPageView turns into JSON, so
 * the view code needs no access to ChatPage's members. Callers publish the slice they changed, or
 * publishAll when a change reaches several.
 */
#include "core/chat/interaction/interaction_request.hpp"
#include "core/pages/chat/chat_page.hpp"
#include "core/pages/chat/chat_page_view.hpp"

namespace tavrel {

ChatPageShown ChatPage::shown() const {
  // Designated initialisers must follow the field order of ChatPageShown. The fields left out
  // here, such as staged and humanCheck, are filled below where they apply.
  ChatPageShown shown{.mode = mode_,
                      .headerTokens = headerTokens_,
                      .locale = context_.locale(),
                      .notice = notice_,
                      .companyName = companyName_,
                      .prompts = prompts_,
                      .input = input_,
                      .inputRevision = inputRevision_,
                      .verified = verified(),
                      .hasMessages = !messages_.empty(),
                      .sending = call_.running(),
                      .thinking = call_.thinking(),
                      .partial = call_.running() && !call_.answer().empty(),
                      .evaluating = evaluating_,
                      .hasLastQuestion = !lastQuestion_.empty(),
                      .decision = keeper_.pendingDecision(),
                      .interaction = pendingInteraction_,
                      .importCardOpen = importCard_.isOpen()};
  for (const auto& file : files_.staged()) shown.staged.push_back({file.name, file.size()});
  // For a verified page humanCheck stays null.
  if (!shown.verified) shown.humanCheck = humanCheck_.viewState();
  if (pendingInteraction_.is_object())
    shown.interactionView = isSecureSetup(pendingInteraction_) ? secureForm_.viewState()
                                                               : interactionCardView(pendingInteraction_);
  if (shown.importCardOpen) shown.importCard = importCard_.viewState();
  return shown;
}

void ChatPage::publishPage() {
  context_.publish("page.chat", chatPageView(shown()));
  // The frame shows it while other pages are on screen.
  const auto importing = importCard_.progressText();
  // Null replaces the last progress text once no import reports any.
  context_.publish("chat.import", importing.empty() ? json() : json{{"text", importing}});
}

void ChatPage::publishMessages() {
  // Each part is built again only when its messages changed: the publisher compares by identity.
  for (const auto& [slice, part] : messageSlices_.parts()) context_.publishShared(slice, part);
  // By the time the header goes out, the current parts are published and the dropped ones retired.
  for (const auto& slice : messageSlices_.takeGone()) context_.retire(slice);
  context_.publish("chat.messages", messageSlices_.header());
}

void ChatPage::publishLive() {
  AgentCall::LiveFacts facts{.evaluating = evaluating_, .agentMode = mode_ == "agent"};
  // A steady clock does not jump with the wall clock: a start at 5000 and a reading of 7500 give
  // 2500 ms. Without a send start, elapsed stays unset.
  if (sendStartMs_) facts.elapsed = std::chrono::milliseconds(context_.clock().steadyMs() - *sendStartMs_);
  context_.publish("chat.live", call_.liveState(facts));
}

void ChatPage::publishAll() {
  publishPage();
  publishMessages();
  publishLive();
}

}  // namespace tavrel
