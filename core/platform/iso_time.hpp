#pragma once
#include <cstdint>
#include <string>

namespace tavrel {

// "2026-01-01T00:00:00.000Z" for milliseconds since the Unix epoch.
std::string formatIsoUtc(std::int64_t epochMs);

}  // namespace tavrel
