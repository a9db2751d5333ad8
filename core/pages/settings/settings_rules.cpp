/*
 * Turns typed and stored settings values into what the page shows and saves, and builds its texts
 * from records. Stored JSON is read through helpers that answer a missing or mistyped member with
 * null or empty text, so odd records end in a default instead of an exception. The step limit goes
 * through two stages: a typed or stored value becomes the shown number, and only
 * savedMaxIterations rounds it and holds it in range.
 */
#include "core/pages/settings/settings_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/base/number_text.hpp"
#include "core/base/white_space.hpp"
#include "core/services/api_error.hpp"
#include "core/services/failure_text.hpp"

namespace tavrel {
namespace {

// The result is a reference, so the null for a missing member is static and outlives the call. A
// found member stays valid only as long as the object it came from.
const json& member(const json& object, std::string_view name) {
  static const json absent;
  if (!object.is_object()) return absent;
  const auto found = object.find(name);
  return found == object.end() ? absent : *found;
}

std::string textOf(const json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

double typedMaxIterations(std::string_view typed) {
  const auto text = trimWhiteSpace(typed);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // std::from_chars stops at the first character it can't use and also reads "inf" and "nan". The
  // end check therefore refuses "6 steps", and isfinite refuses the other two.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value == 0)
    return kFewestIterations;
  return value;
}

int savedMaxIterations(std::optional<double> shown) {
  const double steps = !shown || *shown == 0 || !std::isfinite(*shown) ? kDefaultMaxIterations : *shown;
  // The clamp comes before the cast because converting a double outside the range of int is
  // undefined. For example 0.4 rounds to 0 and is raised to 1, 2.5 gives 3, and 40 gives 12.
  return static_cast<int>(std::clamp(std::round(steps), double{kFewestIterations}, double{kMostIterations}));
}

std::optional<double> storedMaxIterations(const json& stored) {
  const auto& value = member(stored, "maxIterations");
  if (value.is_number()) return value.get<double>();
  return kDefaultMaxIterations;
}

json agentPreferencesOf(const json& stored) {
  json preferences{{"defaultMode", "agent"}};
  // Stored members replace the default and unknown ones are kept. A stored null for "defaultMode"
  // replaces it too, which agentState then draws as "agent".
  if (stored.is_object())
    for (const auto& [name, value] : stored.items()) preferences[name] = value;
  return preferences;
}

bool aiFeedEnabledOf(const json& stored) {
  // A missing setting (null), 0 or the text "false" is not equal to the boolean, so each counts as
  // on.
  return stored != false;
}

std::string profileNameToSave(std::string_view typed, std::string_view email) {
  const auto trimmed = trimWhiteSpace(typed);
  if (!trimmed.empty()) return std::string(trimmed);
  // Without an "@", find returns npos and substr takes the whole address.
  return std::string(email.substr(0, email.find('@')));
}

std::string maskedApiKey(std::string_view key) {
  if (key.empty()) return "—";
  std::string bullets = "••••";
  std::size_t start = key.size();
  // Steps back byte by byte but counts only bytes that begin a UTF-8 character, so the cut never
  // splits one. "abcdef" stops at start 2 and shows "cdef"; "abcd" reaches 0 and shows bullets
  // only.
  for (int characters = 0; characters < 4 && start > 0;) {
    --start;
    if (!isContinuationByte(key[start])) ++characters;
  }
  if (start == 0) return bullets;  // the last four would be the whole key
  return bullets + std::string(key.substr(start));
}

std::string planTitle(std::string_view accountType) {
  std::string title(accountType.empty() ? "free" : accountType);
  title += " plan";
  bool wordStart = true;
  for (auto& c : title) {
    if (wordStart && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    wordStart = c == ' ';
  }
  return title;
}

std::string usageSummaryText(const UsageRecord& usage, std::string_view locale) {
  return localeNumberText(usage.tokensUsed, locale) + " of " + localeNumberText(usage.tokenLimit, locale) +
         " AI credits used this month (" + plainNumberText(usage.percentage.value_or(0)) + "%)";
}

std::string_view usageBarTone(const UsageRecord& usage) {
  const auto percent = usage.percentage.value_or(0);
  // Throttling wins over the percentage: a throttled account is red even at 10 percent. Otherwise
  // 90 is already red and 70 already amber.
  if (usage.throttled || percent >= 90) return "red";
  if (percent >= 70) return "amber";
  return "primary";
}

std::string_view planButtonText(std::string_view accountType) {
  std::string plan(accountType.empty() ? "free" : accountType);
  std::transform(plan.begin(), plan.end(), plan.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return plan == "free" ? "Upgrade plan" : "Manage plan";
}

std::string actionTitle(const json& action) {
  auto name = textOf(member(action, "action"));
  // "deal.update_stage" on resource "crm" becomes "deal update stage · crm"; a record with neither
  // text gives "agent action · workspace".
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '.' || c == '_'; }, ' ');
  auto resource = textOf(member(action, "resource"));
  return (name.empty() ? "agent action" : name) + " · " + (resource.empty() ? "workspace" : resource);
}

std::string actionTime(const json& action) {
  auto time = textOf(member(action, "occurred_at"));
  return time.empty() ? textOf(member(action, "createdAt")) : time;
}

std::string_view actionStatusTone(std::string_view status) {
  return status == "failed" || status == "error" ? "bad" : "good";
}

std::string workspaceRenameFailureText(std::string_view message) {
  if (message.find("permission") != std::string_view::npos)
    return "You do not have permission to rename this workspace. Ask a workspace admin.";
  return message.empty() ? "Could not update the workspace" : std::string(message);
}

std::string connectionFailureText(const std::exception_ptr& failure, std::string_view fallback) {
  try {
    // Rethrowing is how the stored exception gets its type back, so the pointer must not be null.
    // An ApiError with status 403 and message "Forbidden" gives "403: Forbidden"; other exceptions
    // pass the empty handler and reach failureText below.
    std::rethrow_exception(failure);
  } catch (const ApiError& e) {
    if (e.status == 0)
      return "Network/CORS failure. A packaged build must either have its desktop origin on the API's CORS "
             "allowlist or send its requests through the shell's HTTP service.";
    return std::to_string(e.status) + ": " + e.message;
  } catch (...) {
  }
  return failureText(failure, fallback);
}

}  // namespace tavrel
