#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json_text.hpp"

namespace tavrel {

// The answer of GET /ai/usage: how much of the monthly AI token allowance the organisation used.
struct UsageRecord {
  double tokensUsed = 0;
  double tokenLimit = 0;
  std::optional<double> percentage;
  bool throttled = false;
  std::string accountType;
};

enum class UsageLevel { Normal, Warning, Critical, Exceeded };

// The record in an answer; nothing when the answer is not a JSON object. Absent or mistyped
// fields count as 0, false or empty.
std::optional<UsageRecord> usageRecordOf(const json& answer);
// `percentage` (0 when absent) held within 0 to 100.
double usagePercent(const UsageRecord& record);
UsageLevel usageLevel(const UsageRecord& record);
std::string_view usageLevelName(UsageLevel level);
// 1500 → "2K", 1250000 → "1.3M", 999 → "999".
std::string shortTokenCount(double value);

// What both forms of the meter draw (see MeterState of the view), or null when no meter is
// shown: no record, or a limit of 0 or less. `accountUrl` is the portal's plans and billing page.
json usageMeterState(const std::optional<UsageRecord>& record, std::string_view locale,
                     const std::string& accountUrl);

}  // namespace tavrel
