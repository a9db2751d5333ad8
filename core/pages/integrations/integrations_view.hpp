#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/integrations_config.hpp"

namespace tavrel {

// The outcome of the last Test, Fetch or Sync, shown on its integration's card.
struct IntegrationActionResult {
  std::string integrationId;
  bool success = false;
  std::string text;
};

// What the Integrations page holds.
struct IntegrationsState {
  std::vector<IntegrationEntry> list;
  bool loading = false;
  std::string error;
  std::optional<IntegrationEntry> editor;  // the working copy
  bool saving = false;
  std::optional<std::string> runningId;
  std::optional<IntegrationActionResult> result;
};

inline constexpr std::string_view kAskTavrelIntegrationPrompt =
    "Help me connect a business integration. First ask which system I use and what data I want. Guide me "
    "through the required configuration without asking me to paste secrets into the conversation; use a "
    "secure credential entry step when needed.";

// The "page.integrations" slice. Secrets never leave the core: their fields carry only whether
// a value is set.
json integrationsView(const IntegrationsState& state, std::string_view locale);

}  // namespace tavrel
