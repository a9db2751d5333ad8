#pragma once
#include <chrono>
#include <functional>
#include <optional>

#include "core/page/page_context.hpp"
#include "core/page/page_tasks.hpp"
#include "core/services/usage_record.hpp"

namespace tavrel {

// One form of the usage meter on screen: it loads the organisation's usage at once and then
// every 20000 ms until it leaves the screen, and keeps the last good record.
class UsageMeter {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{20000};

  // `changed` runs whenever a load brings a different record.
  UsageMeter(PageContext& context, std::function<void()> changed);

  const std::optional<UsageRecord>& record() const { return record_; }

 private:
  Task<void> poll(PageTasks::Ticket ticket);
  Task<void> load(PageTasks::Ticket ticket);

  PageContext& context_;
  std::function<void()> changed_;
  std::optional<json> answer_;
  std::optional<UsageRecord> record_;
  PageTasks tasks_;
};

}  // namespace tavrel
