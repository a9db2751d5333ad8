/*
 * Turns one stored message into the record the view draws, passing its sources, card and rich
 * response through their own view functions. Any role other than "user" is treated as the
 * assistant's, which decides both the footer and whether the content goes out as "text" or as
 * "html".
 */
#include "core/chat/answer/message_view.hpp"

#include "core/base/number_text.hpp"
#include "core/chat/answer/rich_response_view.hpp"
#include "core/chat/answer/value_text.hpp"
#include "core/chat/import/dataset_card.hpp"
#include "core/markdown/markdown_html.hpp"

namespace tavrel {
namespace {

json sourcesView(const json& sources) {
  json chips = json::array();
  if (!sources.is_array()) return chips;
  for (const auto& source : sources)
    chips.push_back({{"name", source.is_object() ? firstNonEmptyText(source, {"name"}) : valueText(source)}});
  // A source that is no record is written as text itself, so "report.pdf" and {"name":
  // "report.pdf"} give the same chip.
  return chips;
}

}  // namespace

std::string messageFooter(const json& usage, std::optional<double> elapsedMs, std::string_view locale) {
  std::string footer;
  if (const auto* tokens = firstPresent(usage, {"totalTokens"});
      tokens && tokens->is_number() && tokens->get<double>() != 0)
    footer = localeNumberText(tokens->get<double>(), locale) + " tokens";
  // A missing or zero time leaves its part out, as zero tokens do. 1500 ms is written as "1.5s",
  // after the separator only when a token count precedes it.
  if (elapsedMs && *elapsedMs != 0) {
    if (!footer.empty()) footer += " · ";
    footer += fixedNumberText(*elapsedMs / 1000, 1) + "s";
  }
  return footer;
}

json messageView(const ChatMessage& message, std::string_view locale) {
  const bool user = message.role == "user";
  json view{{"role", user ? "user" : "assistant"},
            {"error", message.error},
            {"sources", sourcesView(message.sources)},
            {"footer", user ? "" : messageFooter(message.usage, message.elapsedMs, locale)},
            {"datasetCard", message.datasetCard ? datasetCardView(*message.datasetCard, locale) : json()},
            {"rich", richResponseView(message.richResponse, locale)}};
  // Only the assistant's Markdown becomes HTML; the user's words stay text the view escapes.
  if (user)
    view["text"] = message.content;
  else
    view["html"] = renderMarkdown(message.content);
  return view;
}

}  // namespace tavrel
