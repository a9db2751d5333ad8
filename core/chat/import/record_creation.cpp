#include "core/chat/import/record_creation.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tavrel {
namespace {

bool mentionsRateLimit(std::string_view message) {
  constexpr std::string_view kWords = "rate limit";
  const auto it =
      std::search(message.begin(), message.end(), kWords.begin(), kWords.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
      });
  return it != message.end();
}

// The record's id names this record of this import and file: a document already under it is
// the record, stored by an earlier try whose answer was lost or that stopped before its end.
bool isAlreadyStored(const ApiError& error) {
  return error.status == 409 && error.code == "document_already_exists";
}

}  // namespace

bool isRateLimitError(const std::exception& error) {
  if (const auto* api = dynamic_cast<const ApiError*>(&error)) {
    if (api->status == 429 || api->code == "429") return true;
    return mentionsRateLimit(api->message);
  }
  return mentionsRateLimit(error.what());
}

Task<void> createDataRecordWithRetry(ImportServices services, const DataRecord& record, int attempts) {
  for (int attempt = 1;; ++attempt) {
    try {
      co_await services.account.createDocument(kDataRecordCollection, record.documentId,
                                               dataRecordDocument(record));
      co_return;
    } catch (const ApiError& e) {
      if (isAlreadyStored(e)) co_return;
      if (!isRateLimitError(e) || attempt >= attempts) throw;
    }
    std::uniform_int_distribution<std::int64_t> jitter(0, kRateLimitJitter.count() - 1);
    co_await services.clock.sleepFor(kRateLimitWait + std::chrono::milliseconds(jitter(services.random)));
  }
}

}  // namespace tavrel
