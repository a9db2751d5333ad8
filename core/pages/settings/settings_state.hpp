#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json_text.hpp"
#include "core/pages/settings/notification_channels.hpp"
#include "core/services/notification_preferences.hpp"
#include "core/services/usage_record.hpp"

namespace tavrel {

// The knowledge keys as the page may hold them: the key only in its masked form.
struct KnowledgeKeys {
  std::string datasetId;
  std::string maskedApiKey;  // "••••" and the last characters, or "—"
  std::optional<std::string> documentLimit;
  std::string agentName;
};

struct ConnectionResult {
  bool ok = false;
  std::string text;
  std::int64_t timeMs = 0;
};

// Everything the settings page shows; the page model and its notification section edit it and
// the view builder draws it.
struct SettingsState {
  bool loading = true;
  std::string userId;
  std::string email;
  std::string displayName;
  std::optional<std::string> organisationId;
  std::string workspaceName;
  std::string description;
  std::optional<UsageRecord> usage;

  json agentPreferences = json::object();
  std::optional<double> maxIterations;
  bool aiFeedEnabled = true;
  std::optional<KnowledgeKeys> knowledge;
  json actions = json::array();

  std::optional<StatusMessage> status;
  bool savingProfile = false;
  bool savingWorkspace = false;  // the workspace name and the business context
  bool savingAgent = false;
  bool testingConnection = false;
  bool loadingActions = false;
  std::optional<ConnectionResult> connection;

  // The notification section.
  NotificationPreferences preferences;
  std::optional<ChannelStatus> channels;  // none until read, or when the read failed
  bool savingPreferences = false;
  std::optional<std::string> testingChannel;  // "email" or "telegram"
  bool findingChats = false;
  bool switchingBot = false;
  bool sendingDigest = false;
  bool botConflict = false;
  std::vector<TelegramChat> foundChats;

  // Counts the changes the core made to the text fields, so that the view takes them over its
  // own drafts.
  std::uint64_t fieldsRevision = 0;
};

}  // namespace tavrel
