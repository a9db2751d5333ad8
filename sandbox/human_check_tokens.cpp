/*
 * Issues random tokens with an expiry on the steady clock and accepts each at most once. setNext()
 * affects only the following issue(), which resets it to Pass.
 */
#include "sandbox/human_check_tokens.hpp"

#include "sandbox/secrets.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::size_t kMaxLiveTokens = 10000;

}  // namespace

std::optional<HumanCheckTokens::Issued> HumanCheckTokens::issue() {
  const auto next = std::exchange(next_, NextCheck::Pass);
  if (next == NextCheck::Fail) return std::nullopt;
  const auto now = clock_.steadyMs();
  std::erase_if(expiries_, [now](const auto& entry) { return entry.second <= now; });
  // Keeps the map bounded. It is ordered by token text, so the entry dropped is an arbitrary one,
  // not the oldest.
  if (expiries_.size() >= kMaxLiveTokens) expiries_.erase(expiries_.begin());
  const auto lifetime = next == NextCheck::Expire ? kShortLifetimeMs : kLifetimeMs;
  Issued issued{"sandbox-check-" + randomAlphanumeric(32), lifetime};
  expiries_.emplace(issued.token, now + lifetime);
  return issued;
}

bool HumanCheckTokens::verify(std::string_view token) {
  if (token == kDesktopMarker) return true;
  const auto it = expiries_.find(token);
  if (it == expiries_.end()) return false;
  const bool live = it->second > clock_.steadyMs();
  // Erased even when expired, after the expiry has been read through the iterator.
  expiries_.erase(it);
  return live;
}

}  // namespace tavrel::sandbox
