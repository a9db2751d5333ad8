#pragma once
// The findings a generation run derives from an organisation's imported rows: per dataset, a
// change between its earlier and later half of rows (a week over week when rows are weekly), an
// outlying value and a column with many missing values. Each finding has a fingerprint, so that
// a later run finds it again instead of adding it twice.
#include <string>
#include <vector>

#include "sandbox/json.hpp"
#include "sandbox/workspace_datasets.hpp"

namespace tavrel::sandbox {

// Insight records (without "$id") for the datasets; `now` is the detection time.
std::vector<Json> derivedInsights(const std::vector<Dataset>& datasets, const std::string& now);

}  // namespace tavrel::sandbox
