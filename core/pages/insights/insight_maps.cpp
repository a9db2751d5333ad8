/*
 * Keeps per-organisation maps of insight keys in the local storage as JSON text. A map is read
 * whole, changed in memory and written back whole. Storage errors are logged here and not passed
 * on, so callers carry on without a map or without the write.
 */
#include "core/pages/insights/insight_maps.hpp"

#include "core/platform/iso_time.hpp"
#include "core/platform/log.hpp"

namespace tavrel {

std::string insightReadMapKey(std::string_view organisationId) {
  return "tavrel_insight_read:" + std::string(organisationId);
}

std::string insightSeenMapKey(std::string_view organisationId) {
  return "tavrel_insight_seen:" + std::string(organisationId);
}

std::optional<json> storedInsightMap(LocalStorage& storage, const std::string& key) {
  try {
    const auto stored = storage.get(key);
    if (!stored) return std::nullopt;
    return parseJsonObjectOrEmpty(*stored);
  } catch (const LocalStorageError& e) {
    log::warn(std::string("could not read an insight map: ") + e.what());
    return std::nullopt;
  }
}

void storeInsightMap(LocalStorage& storage, const std::string& key, const json& map) {
  try {
    storage.set(key, toJsonText(map));
  } catch (const LocalStorageError& e) {
    log::warn(std::string("could not write an insight map: ") + e.what());
  }
}

void markInsightsRead(LocalStorage& storage, Signal& insightsRead, std::string_view organisationId,
                      std::span<const Insight> insights, std::int64_t nowMs) {
  const auto key = insightReadMapKey(organisationId);
  // Starting from the stored map keeps the entries of insights that are not in this call.
  auto map = storedInsightMap(storage, key).value_or(json::object());
  for (const auto& insight : insights)
    map[insightKey(insight)] = insight.lastDetectedAt.value_or(formatIsoUtc(nowMs));
  storeInsightMap(storage, key, map);
  // Raised after the write, so a listener that reads the map in response finds the new entries.
  insightsRead.raise();
}

}  // namespace tavrel
