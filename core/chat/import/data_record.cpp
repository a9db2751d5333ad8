/*
 * Builds the documents a file import stores: one per data row, and a summary for a longer file.
 * recordIdStem comes first, since its digest is the start of each document id; the caller keeps it
 * in ImportedFileRecords. The record builders then start from the same shared fields and add their
 * own contents, id, key and label. dataRecordDocument turns the result into JSON and leaves the
 * document id out, because that names the document and is not part of its data.
 */
#include "core/chat/import/data_record.hpp"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "core/platform/iso_time.hpp"

namespace tavrel {
namespace {

// The longest fixed ending is "_summary", which makes 24 + 8 = 32 characters; the last stored row
// ends in "_299" and makes 28.
constexpr std::size_t kIdStemBytes = 12;  // 24 hex digits; a row id stays within the 36 allowed

DataRecord recordOf(const ImportedFileRecords& file, std::int64_t builtAtMs) {
  return DataRecord{.integrationId = file.integrationId,
                    .endpointId = file.sourceType + "_" + file.fileName,
                    .sourceType = file.sourceType,
                    .dataType = file.sourceName,
                    .organisationId = file.organisationId,
                    .syncedAt = formatIsoUtc(builtAtMs)};
}

}  // namespace

std::string recordIdStem(std::string_view integrationId, std::string_view fileName, std::string_view bytes) {
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char sum[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Each part is ended by a NUL, which none of the names holds, so no two splits digest alike.
  const auto update = [&](std::string_view part) {
    // The one byte of "" is the literal's own terminator. With it, "ab" then "c" differs from "a"
    // then "bc".
    return EVP_DigestUpdate(digest.get(), part.data(), part.size()) == 1 &&
           EVP_DigestUpdate(digest.get(), "", 1) == 1;
  };
  // The checks run left to right, so a context that could not be allocated is never used, and the
  // first failing step skips the rest. The parts must keep this order: another order gives other
  // ids, and an unfinished import would no longer be found by its first row.
  if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1 || !update(integrationId) ||
      !update(fileName) || !update(bytes) || EVP_DigestFinal_ex(digest.get(), sum, &length) != 1 ||
      length < kIdStemBytes)
    throw std::runtime_error("Could not prepare the file's records.");
  std::string stem;
  for (std::size_t i = 0; i < kIdStemBytes; ++i) {
    // Two hex digits and the NUL that snprintf writes.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", sum[i]);
    stem += hex;
  }
  return stem;
}

DataRecord rowRecord(const ImportedFileRecords& file, const tabular::TabularContents& contents,
                     std::size_t row, std::int64_t builtAtMs) {
  auto record = recordOf(file, builtAtMs);
  auto raw = contents.record(row);
  raw["_rowIndex"] = row;
  raw["_totalRows"] = contents.rowCount();
  record.rawData = toJsonText(raw);
  // The id depends on the file and the row alone, so a retry names the same document. The key
  // below also holds the build time and differs from one try to the next.
  record.documentId = file.idStem + "_" + std::to_string(row);
  record.recordKey =
      file.sourceType + "_" + file.fileName + "_row_" + std::to_string(row) + "_" + std::to_string(builtAtMs);
  // Row 0 is labelled "Row 1", while the id and the key keep the zero-based index.
  record.label = file.sourceName + " - Row " + std::to_string(row + 1);
  return record;
}

// Says "truncated" whatever the row count is, so it is meant for files above kStoredRowLimit;
// storeRecords checks that before calling.
DataRecord summaryRecord(const ImportedFileRecords& file, const tabular::TabularContents& contents,
                         std::int64_t builtAtMs) {
  auto record = recordOf(file, builtAtMs);
  const auto total = std::to_string(contents.rowCount());
  const ordered_json raw{
      {"headers", contents.headers()},
      {"totalRows", contents.rowCount()},
      {"storedRows", kStoredRowLimit},
      {"truncated", true},
      {"note", "Truncated. Showing " + std::to_string(kStoredRowLimit) + " of " + total + " rows."}};
  record.rawData = toJsonText(raw);
  record.documentId = file.idStem + "_summary";
  record.recordKey = file.sourceType + "_" + file.fileName + "_summary_" + std::to_string(builtAtMs);
  record.label = file.sourceName + " - Summary (" + total + " total rows)";
  return record;
}

json dataRecordDocument(const DataRecord& record) {
  return json{{"integration_id", record.integrationId},
              {"endpoint_id", record.endpointId},
              {"source_type", record.sourceType},
              {"data_type", record.dataType},
              {"organisation_id", record.organisationId},
              {"raw_data", record.rawData},
              {"record_key", record.recordKey},
              {"label", record.label},
              {"synced_at", record.syncedAt}};
}

}  // namespace tavrel
