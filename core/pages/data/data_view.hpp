#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/page/list_rows.hpp"
#include "core/services/data_source_listing.hpp"

namespace tavrel {

// What the Data page holds.
struct DataState {
  std::vector<DataSourceEntry> entries;
  bool loading = true;
  std::string error;
  std::string tab = "all";
  std::string search;
};

// The rows of "page.data.rows": every entry, with its texts and its link to `portalSources` (the
// portal's data-sources page).
json dataRows(const DataState& state, std::string_view locale, const std::string& portalSources);

// The "page.data" slice: the counters and tab counts over the whole list, and which of `rows`
// pass the tab and the search.
json dataView(const DataState& state, const ListRows& rows);

}  // namespace tavrel
