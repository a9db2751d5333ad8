#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/page/signal.hpp"
#include "core/pages/insights/insight.hpp"
#include "core/platform/local_storage.hpp"

namespace tavrel {

// The maps kept per organisation in the local storage, by insight key: which insights the user
// had in front of them on the feed (the read map), and which ones the watcher ever received
// (the seen map). Values are date-time texts.
std::string insightReadMapKey(std::string_view organisationId);
std::string insightSeenMapKey(std::string_view organisationId);

// The stored map under `key`: nothing when none is stored (or the storage fails), an empty
// record when the stored value is not a JSON record.
std::optional<json> storedInsightMap(LocalStorage& storage, const std::string& key);
// Writes the map; a failing storage loses the write.
void storeInsightMap(LocalStorage& storage, const std::string& key, const json& map);

// Sets each insight's key in the organisation's read map to its last detection time, else the
// current time, then raises `insightsRead`, also when the storage failed.
void markInsightsRead(LocalStorage& storage, Signal& insightsRead, std::string_view organisationId,
                      std::span<const Insight> insights, std::int64_t nowMs);

}  // namespace tavrel
