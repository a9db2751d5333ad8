#pragma once
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_text.hpp"
#include "core/services/usage_record.hpp"

namespace tavrel {

// The rules of the settings page that need no service: what a typed or stored value becomes,
// and the texts drawn from records.

inline constexpr int kDefaultMaxIterations = 6;
inline constexpr int kFewestIterations = 1;
inline constexpr int kMostIterations = 12;
inline constexpr std::size_t kMaxBusinessDescriptionCharacters = 4000;

// What the step field holds once `typed` (the field's text) is typed: the number, or 1 for an
// empty field, 0 or anything that is not a number. Numbers out of range stay until saving.
double typedMaxIterations(std::string_view typed);
// The step limit saved for the shown value: 6 for 0 or none, rounded to the nearest whole number,
// then held within 1 to 12.
int savedMaxIterations(std::optional<double> shown);
// The shown step value of a stored `agent_settings` laid over its default.
std::optional<double> storedMaxIterations(const json& stored);

// A stored `agent_preferences` laid over its default ({"defaultMode": "agent"}).
json agentPreferencesOf(const json& stored);
// Only the JSON boolean false turns the daily AI Feed refresh off.
bool aiFeedEnabledOf(const json& stored);

// The account name saved for the typed display name: trimmed, or, when that is empty, the part
// of the e-mail before "@".
std::string profileNameToSave(std::string_view typed, std::string_view email);

// An API key as it may be shown: four bullets and its last four characters, or "—" for none.
// A key of four characters or fewer shows only the bullets, so that it is never shown whole.
std::string maskedApiKey(std::string_view key);

// "Free Plan" for "free" (or an empty plan), every word capitalised.
std::string planTitle(std::string_view accountType);
// "1,200 of 50,000 AI credits used this month (2%)".
std::string usageSummaryText(const UsageRecord& usage, std::string_view locale);
// "red", "amber" or "primary": the colour of the usage bar.
std::string_view usageBarTone(const UsageRecord& usage);

// "Upgrade plan" for the free plan, otherwise "Manage plan".
std::string_view planButtonText(std::string_view accountType);

// The first line of an action log row: the action with "." and "_" made blanks (or "agent
// action"), " · " and the resource (or "workspace").
std::string actionTitle(const json& action);
// The time text of an action (`occurred_at`, else `createdAt`), empty when it has none.
std::string actionTime(const json& action);
// The pill's tone of an action's status: "failed" or "error" are "bad", the rest "good".
std::string_view actionStatusTone(std::string_view status);

// The message of a refused workspace rename.
std::string workspaceRenameFailureText(std::string_view message);

// What a connection test that failed with `failure` says: a network failure for an unreachable
// service, the status and message of another ApiError, else the failure's text or `fallback`.
std::string connectionFailureText(const std::exception_ptr& failure, std::string_view fallback);

}  // namespace tavrel
