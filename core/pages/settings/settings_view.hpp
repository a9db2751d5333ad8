#pragma once
#include <string>

#include "core/base/json_text.hpp"
#include "core/pages/settings/settings_state.hpp"

namespace tavrel {

struct SettingsViewConfig {
  std::string locale;
  std::string apiUrl;
  std::string accountUrl;  // the portal's plans and billing page
  std::string keysUrl;     // the portal's agent settings page
  std::string portalUrl;   // the portal's home page
};

// The "page.settings" slice: what SettingsPage of the view draws (see SettingsState.ts).
json settingsViewState(const SettingsState& state, const SettingsViewConfig& config);
// Its "notifications" member.
json notificationSectionState(const SettingsState& state);

}  // namespace tavrel
