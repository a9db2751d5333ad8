#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/json_text.hpp"
#include "core/tabular/profile/tabular_contents.hpp"

namespace tavrel {

inline constexpr const char* kDataRecordCollection = "integration_data";
// Rows of a file stored as data records; the rest is told by the summary record.
inline constexpr std::size_t kStoredRowLimit = 300;

// One document of `integration_data`, as a file import writes it.
struct DataRecord {
  std::string documentId;  // the import's id stem, then "_" and the row index, or "_summary"
  std::string integrationId;
  std::string endpointId;  // type, "_" and the full file name
  std::string sourceType;  // "csv" or "excel"
  std::string dataType;    // the file name without its extension
  std::string organisationId;
  std::string rawData;  // JSON text of the record's contents
  std::string recordKey;
  std::string label;
  std::string syncedAt;
};

// What every record of one imported file shares.
struct ImportedFileRecords {
  std::string integrationId;
  std::string fileName;    // with its extension
  std::string sourceType;  // "csv" or "excel"
  std::string sourceName;  // the file name without its extension
  std::string organisationId;
  std::string idStem;  // recordIdStem of the integration and the file
};

// What the document ids of an import's records begin with: 24 hex digits of a digest of the
// integration id, the file name and the file's bytes. A second write of a record names the same
// document, which the service refuses (409) instead of storing the row twice; another import, or
// another file, gets ids of its own.
std::string recordIdStem(std::string_view integrationId, std::string_view fileName, std::string_view bytes);

// The record of data row `row` (zero-based): its header-to-text pairs in header order, then
// `_rowIndex` and `_totalRows`. `builtAtMs` is when the record was built.
DataRecord rowRecord(const ImportedFileRecords& file, const tabular::TabularContents& contents,
                     std::size_t row, std::int64_t builtAtMs);
// The record that stands for the rows beyond the stored ones.
DataRecord summaryRecord(const ImportedFileRecords& file, const tabular::TabularContents& contents,
                         std::int64_t builtAtMs);

// The document's data as the document service takes it.
json dataRecordDocument(const DataRecord& record);

}  // namespace tavrel
