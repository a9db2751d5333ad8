#pragma once
#include <chrono>
#include <exception>

#include "core/chat/import/data_record.hpp"
#include "core/chat/import/import_services.hpp"

namespace tavrel {

// The document service's rate limit lets writes through again after a minute; each retry waits
// this long plus a random part below kRateLimitJitter.
inline constexpr std::chrono::milliseconds kRateLimitWait{65000};
inline constexpr std::chrono::milliseconds kRateLimitJitter{5000};
inline constexpr int kRecordAttempts = 6;

// Code (status) 429, or a message that speaks of a "rate limit" in any letter case.
bool isRateLimitError(const std::exception& error);

// Creates the record under its document id; a record already stored under it counts as stored.
// A rate-limit refusal is tried again after the wait, up to `attempts` tries in all; any other
// error, or the last refusal, is raised.
Task<void> createDataRecordWithRetry(ImportServices services, const DataRecord& record,
                                     int attempts = kRecordAttempts);

}  // namespace tavrel
