#pragma once
#include <random>
#include <string>

#include "core/platform/clock.hpp"

namespace tavrel {

// A document id of the account service's kind: the time in seconds (8 hex digits) and its
// milliseconds (5 hex digits), then 7 random hex digits, 20 lower-case hex characters in all.
std::string uniqueId(const Clock& clock, std::mt19937_64& random);

}  // namespace tavrel
