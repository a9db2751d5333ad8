#pragma once
// The sandbox's stand-in for the human-check service: tokens handed to the stand-in widget when
// its box is ticked, checked once by the registration endpoints. A test can make the next check
// give a token that expires soon, or fail.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/clock.hpp"

namespace tavrel::sandbox {

// The token the desktop client sends instead of passing a check.
inline constexpr std::string_view kDesktopMarker = "tavrel-desktop";

class HumanCheckTokens {
 public:
  static constexpr std::int64_t kLifetimeMs = 120000;
  static constexpr std::int64_t kShortLifetimeMs = 1500;

  enum class NextCheck { Pass, Expire, Fail };

  explicit HumanCheckTokens(const Clock& clock) : clock_(clock) {}

  struct Issued {
    std::string token;
    std::int64_t expiresInMs;
  };
  // A new token, or nothing when the check fails.
  std::optional<Issued> issue();
  // Whether `token` passes: the desktop marker, or an issued token that has not expired nor been
  // used. An issued token is used up by the check.
  bool verify(std::string_view token);
  void setNext(NextCheck next) { next_ = next; }

 private:
  const Clock& clock_;
  NextCheck next_ = NextCheck::Pass;
  std::map<std::string, std::int64_t, std::less<>> expiries_;  // token → steady expiry
};

}  // namespace tavrel::sandbox
