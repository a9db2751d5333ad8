#include "sandbox/abuse_limits.hpp"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;
using sandbox::AbuseLimits;
using sandbox::AbuseRule;

TEST(AbuseLimitsTest, CountsInFixedWindowsAndForgetsThemWhenOneEnds) {
  ManualClock clock(1'767'225'630'000);  // 30 s into a minute
  AbuseLimits limits(clock, true);
  const AbuseRule rule{2, 60};
  struct Step {
    std::chrono::milliseconds advance;
    std::string key;
    bool refused;
    std::string remaining;
  };
  for (const auto& [advance, key, refused, remaining] : std::vector<Step>{
           {0ms, "a", false, "1"},
           {0ms, "a", false, "0"},
           {0ms, "a", true, "0"},
           {0ms, "b", false, "1"},     // another key counts on its own
           {29999ms, "a", true, "0"},  // still the same minute
           {1ms, "a", false, "1"},     // a new window
       }) {
    clock.advance(advance);
    const auto outcome = limits.hit(key, rule);
    EXPECT_EQ(outcome.refused, refused) << key << " after " << clock.steadyMs();
    ASSERT_EQ(outcome.headers.size(), 3u);
    EXPECT_EQ(outcome.headers[1].second, remaining);
  }
  EXPECT_EQ(limits.hit("c", rule).headers[2],
            (std::pair<std::string, std::string>{"X-RateLimit-Reset", "1767225720"}));
  limits.setEnabled(false);
  EXPECT_TRUE(limits.hit("a", rule).headers.empty());
  limits.reset();  // back to how it started: on
  EXPECT_FALSE(limits.hit("a", rule).refused);
}

}  // namespace
}  // namespace tavrel::test
