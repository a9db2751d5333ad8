#pragma once
#include <cstddef>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/tabular/profile/field_profile.hpp"
#include "core/tabular/profile/tabular_contents.hpp"

namespace tavrel::tabular {

struct FileProfile {
  std::string sourceName;
  std::size_t rowCount = 0;
  std::vector<std::string> headers;
  std::vector<FieldProfile> fields;  // one per header, in header order
  // The first 5 row records, one value per header (the record's value, cut to 60 characters
  // and "…" when longer).
  std::vector<std::vector<std::string>> preview;
};

// Throws WorkStopped once `stop` is requested.
FileProfile buildFileProfile(std::string sourceName, const TabularContents& contents,
                             const std::stop_token& stop = {});

// readTabularFile, then buildFileProfile under the name without its extension. Throws
// TabularReadError, or WorkStopped once `stop` is requested.
FileProfile profileFile(std::string_view fileName, std::shared_ptr<const std::string> bytes,
                        const std::stop_token& stop = {});

// A preview row as a row record: an object keyed by header, in header order.
template <typename Json>
Json previewRecord(const FileProfile& profile, std::size_t row) {
  Json record = Json::object();
  for (std::size_t header = 0; header < profile.headers.size(); ++header)
    record[profile.headers[header]] = profile.preview[row][header];
  return record;
}

template <typename Json>
void to_json(Json& json, const FileProfile& profile) {
  Json preview = Json::array();
  for (std::size_t row = 0; row < profile.preview.size(); ++row)
    preview.push_back(previewRecord<Json>(profile, row));
  json = Json{{"sourceName", profile.sourceName},
              {"rowCount", profile.rowCount},
              {"headers", profile.headers},
              {"fields", profile.fields},
              {"preview", std::move(preview)}};
}

}  // namespace tavrel::tabular
