/*
 * Turns a usage answer into a record, grades it, and lays out the texts of the usage meter. The
 * percentage is taken from the answer and not computed from the token counts, so 500 of 1000
 * tokens without a percentage grades as 0. usageMeterState draws its level and percent from the
 * same helpers, which keeps texts and level in step.
 */
#include "core/services/usage_record.hpp"

#include <algorithm>
#include <cmath>

#include "core/base/number_text.hpp"

namespace tavrel {
namespace {

double numberField(const json& object, std::string_view name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

std::optional<UsageRecord> usageRecordOf(const json& answer) {
  if (!answer.is_object()) return std::nullopt;
  UsageRecord record;
  record.tokensUsed = numberField(answer, "tokensUsed");
  record.tokenLimit = numberField(answer, "tokenLimit");
  // Left unset when missing or not a number; usagePercent supplies the 0.
  if (const auto it = answer.find("percentage"); it != answer.end() && it->is_number())
    record.percentage = it->get<double>();
  // Only a JSON true counts: a missing field compares as null, and the number 1 does not equal
  // true.
  record.throttled = answer.value("throttled", json()) == true;
  record.accountType = stringField(answer, "accountType").value_or("");
  return record;
}

double usagePercent(const UsageRecord& record) {
  return std::clamp(record.percentage.value_or(0.0), 0.0, 100.0);
}

UsageLevel usageLevel(const UsageRecord& record) {
  const auto percent = usagePercent(record);
  // Throttling wins over the percentage, so a throttled record at 20 percent is Exceeded. The
  // checks run from the highest bound down: 89.9 is Warning, 90 is Critical.
  if (record.throttled || percent >= 100) return UsageLevel::Exceeded;
  if (percent >= 90) return UsageLevel::Critical;
  if (percent >= 70) return UsageLevel::Warning;
  return UsageLevel::Normal;
}

std::string_view usageLevelName(UsageLevel level) {
  switch (level) {
    case UsageLevel::Exceeded:
      return "exceeded";
    case UsageLevel::Critical:
      return "critical";
    case UsageLevel::Warning:
      return "warning";
    case UsageLevel::Normal:
      break;
  }
  return "normal";
}

std::string shortTokenCount(double value) {
  if (value >= 1000000) return fixedNumberText(value / 1000000, 1) + "M";
  if (value >= 1000) return fixedNumberText(value / 1000, 0) + "K";
  return plainNumberText(value);
}

json usageMeterState(const std::optional<UsageRecord>& record, std::string_view locale,
                     const std::string& accountUrl) {
  // Written as a negated comparison so that a NaN limit also hides the meter.
  if (!record || !(record->tokenLimit > 0)) return nullptr;
  const auto level = usageLevel(*record);
  const bool exceeded = level == UsageLevel::Exceeded;
  const auto percent = usagePercent(*record);
  const auto percentText = plainNumberText(percent);
  const auto usedOfLimit =
      localeNumberText(record->tokensUsed, locale) + " of " + localeNumberText(record->tokenLimit, locale);
  const auto& plan = record->accountType;
  // Stays null for Normal and Warning, so the `notice` key is present at each level.
  json notice;
  if (exceeded)
    notice = "Monthly limit reached";
  else if (level == UsageLevel::Critical)
    notice = "Almost at the monthly AI limit";
  // An exceeded limit takes precedence over the plan in `linkText`; below it, only the exact text
  // "free" offers an upgrade.
  return {
      {"level", usageLevelName(level)},
      {"percent", percent},
      {"url", accountUrl},
      {"badgeText", exceeded ? "Upgrade" : percentText + "%"},
      {"badgeTooltip", usedOfLimit + " monthly AI tokens used. Open plans and billing."},
      {"tooltip", usedOfLimit + " monthly AI tokens used · " + plan + " plan"},
      {"ariaLabel", "AI usage " + percentText + " percent"},
      {"statusText", exceeded ? "Limit reached" : percentText + "%"},
      {"tokensText",
       shortTokenCount(record->tokensUsed) + " / " + shortTokenCount(record->tokenLimit) + " tokens"},
      {"linkText", exceeded         ? "Upgrade now"
                   : plan == "free" ? "Upgrade"
                                    : "Manage plan"},
      {"linkTooltip", "Open plans and billing (" + plan + " plan)"},
      {"notice", notice},
  };
}

}  // namespace tavrel
