#pragma once
#include "core/base/json_text.hpp"

namespace tavrel {

// An `interaction.required` event (or a completion's `interaction`) as the chat keeps it: kind
// one of "integration_setup", "approval", "text", else "choice"; the question, or "What would
// you like me to do next?"; the first 8 options as texts; the integration's initial values.
json interactionRequestOf(const json& event);

// The interaction card (InteractionCardView of web/src/chat/ChatStates.ts) for a pending
// interaction that is not an integration setup with values.
json interactionCardView(const json& interaction);

// Whether the interaction is drawn as the secure integration setup form.
bool isSecureSetup(const json& interaction);

// The decision card (DecisionCardView of web/src/chat/ChatStates.ts).
json decisionCardView(const json& decision, bool evaluating);

}  // namespace tavrel
