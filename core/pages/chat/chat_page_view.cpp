#include "core/pages/chat/chat_page_view.hpp"

#include "core/base/number_text.hpp"
#include "core/base/white_space.hpp"
#include "core/chat/interaction/interaction_request.hpp"
#include "core/chat/staged_files.hpp"
#include "core/chat/suggested_prompts.hpp"

namespace tavrel {
namespace {

constexpr std::string_view kEmptyLine =
    "Ask me to analyse data, create reports, or take actions. Drag & drop a file anywhere on this page to "
    "attach it.";

}  // namespace

json chatPageView(const ChatPageShown& shown) {
  const bool busy = shown.sending || shown.thinking;
  // The cards wait under the messages until the answer is over.
  const bool underMessages = !busy && !shown.partial;
  const bool decisionPending = shown.decision.is_object();
  const bool interactionPending = shown.interaction.is_object();
  json staged = json::array();
  for (const auto& file : shown.staged)
    staged.push_back({{"name", file.name}, {"sizeText", fileSizeText(file.size)}});
  const bool empty =
      !shown.hasMessages && !shown.partial && !shown.thinking && !shown.evaluating && !shown.importCardOpen;
  return {
      {"header",
       {{"mode", shown.mode},
        {"tokensText",
         shown.headerTokens > 0 ? localeNumberText(shown.headerTokens, shown.locale) + " tokens" : ""}}},
      {"notice", shown.notice},
      {"empty", empty ? json{{"heading", greetingHeading(shown.companyName)},
                             {"line", kEmptyLine},
                             {"prompts", shown.prompts}}
                      : json()},
      {"composer",
       {{"inputRevision", shown.inputRevision},
        {"input", shown.input},
        {"staged", std::move(staged)},
        {"busy", busy || shown.evaluating},
        {"sending", shown.sending},
        {"canSend", shown.verified && (!isBlank(shown.input) || !shown.staged.empty())},
        {"humanCheck", shown.verified ? json() : shown.humanCheck}}},
      {"cards",
       {{"decision",
         underMessages && decisionPending ? decisionCardView(shown.decision, shown.evaluating) : json()},
        {"importChoice", underMessages && shown.importCardOpen && !interactionPending && !decisionPending
                             ? shown.importCard
                             : json()},
        {"interaction", underMessages && interactionPending ? shown.interactionView : json()},
        {"regenerate", underMessages && shown.hasLastQuestion}}},
  };
}

}  // namespace tavrel
