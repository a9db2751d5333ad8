/*
 * Brings loosely shaped interaction and decision JSON into the fixed fields the chat's cards draw.
 * Interaction requests pass through one normalising function, which fills in defaults, and the
 * card view runs its input through it again before picking a title. Decisions are read directly,
 * field by field, and the secure setup test tells which interactions get a form instead. Nothing
 * is kept between calls.
 */
#include "core/chat/interaction/interaction_request.hpp"

#include <algorithm>

#include "core/chat/answer/value_text.hpp"

namespace tavrel {
namespace {

// Options past the eighth are dropped and the order is kept: a request with 11 options yields its
// first 8.
constexpr std::size_t kMaxOptions = 8;

// A missing or unknown kind becomes "choice", so later code can compare kinds without a further
// default.
std::string kindOf(const json& event) {
  auto kind = stringField(event, "kind").value_or("");
  return kind == "integration_setup" || kind == "approval" || kind == "text" ? kind : "choice";
}

}  // namespace

json interactionRequestOf(const json& event) {
  auto question = firstNonEmptyText(event, {"question"});
  json options = json::array();
  if (const auto* list = firstPresent(event, {"options"}); list && list->is_array())
    for (std::size_t i = 0; i < std::min(list->size(), kMaxOptions); ++i)
      options.push_back(valueText((*list)[i]));
  // The key is written even without an integration, with null as its value, which isSecureSetup
  // then rejects because it is not an object.
  const auto* integration = firstPresent(event, {"integration"});
  return {{"kind", kindOf(event)},
          {"question", question.empty() ? "What would you like me to do next?" : question},
          {"options", std::move(options)},
          {"integration", integration ? *integration : json()}};
}

bool isSecureSetup(const json& interaction) {
  const auto* integration = firstPresent(interaction, {"integration"});
  // The kind alone is not enough: an integration_setup without an object of initial values is
  // drawn as the ordinary card.
  return stringField(interaction, "kind") == "integration_setup" && integration && integration->is_object();
}

json interactionCardView(const json& interaction) {
  // A completion's or a loaded message's request arrives as the service sent it.
  auto request = interactionRequestOf(interaction);
  return {{"form", false},
          {"title", request["kind"] == "approval" ? "Confirmation needed" : "A quick question"},
          {"question", std::move(request["question"])},
          {"options", std::move(request["options"])}};
}

json decisionCardView(const json& decision, bool evaluating) {
  json options = json::array();
  if (const auto* list = firstPresent(decision, {"options"}); list && list->is_array()) {
    for (const auto& option : *list) {
      auto id = firstNonEmptyText(option, {"id"});
      // The id alone marks the cancelling option, whatever its label says.
      const bool cancel = id == "confirm:cancel";
      // `options.empty()` is read before the push, so only the first option can be suggested, and
      // not when it is the cancelling one.
      options.push_back({{"id", id},
                         {"label", firstNonEmptyText(option, {"label"})},
                         {"description", firstNonEmptyText(option, {"description"})},
                         {"suggested", options.empty() && !cancel},
                         {"cancel", cancel}});
    }
  }
  const auto* freeText = firstPresent(decision, {"allowFreeText"});
  // Free text needs a JSON true: a missing field, the text "true" or the number 1 leaves it off.
  return {{"question", firstNonEmptyText(decision, {"question"})},
          {"detail", firstNonEmptyText(decision, {"detail"})},
          {"options", std::move(options)},
          {"allowFreeText", freeText && *freeText == true},
          {"disabled", evaluating}};
}

}  // namespace tavrel
