#include "core/chat/import/data_record.hpp"

#include "core/platform/iso_time.hpp"

namespace tavrel {
namespace {

DataRecord recordOf(const ImportedFileRecords& file, std::int64_t builtAtMs) {
  return DataRecord{.integrationId = file.integrationId,
                    .endpointId = file.sourceType + "_" + file.fileName,
                    .sourceType = file.sourceType,
                    .dataType = file.sourceName,
                    .organisationId = file.organisationId,
                    .syncedAt = formatIsoUtc(builtAtMs)};
}

}  // namespace

DataRecord rowRecord(const ImportedFileRecords& file, const tabular::TabularContents& contents,
                     std::size_t row, std::int64_t builtAtMs) {
  auto record = recordOf(file, builtAtMs);
  auto raw = contents.record(row);
  raw["_rowIndex"] = row;
  raw["_totalRows"] = contents.rowCount();
  record.rawData = toJsonText(raw);
  record.recordKey =
      file.sourceType + "_" + file.fileName + "_row_" + std::to_string(row) + "_" + std::to_string(builtAtMs);
  record.label = file.sourceName + " - Row " + std::to_string(row + 1);
  return record;
}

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
