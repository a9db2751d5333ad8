/*
 * Rebuilds datasets from the stored import documents of one organisation. Each document holds one
 * row, whose dataset name comes from the document and whose cells come from its raw data. Datasets
 * appear in the order their first row is met, and columns are gathered as rows bring them in.
 */
#include "sandbox/workspace_datasets.hpp"

#include <algorithm>

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kRowLabel = " - Row ";

// A missing field and one that isn't a string both give an empty text.
std::string textOf(const Json& data, const char* name) {
  const auto it = data.find(name);
  return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// `raw_data` is JSON text of the row; a record is accepted as it is.
Json rowOf(const Json& data) {
  const auto it = data.find("raw_data");
  if (it == data.end()) return Json();
  if (it->is_object()) return *it;
  if (!it->is_string()) return Json();
  auto row = parseBody(it->get<std::string>());
  return row.is_object() ? row : Json();
}

std::string datasetNameOf(const Json& data) {
  if (auto name = textOf(data, "data_type"); !name.empty()) return name;
  const auto label = textOf(data, "label");
  // "sales.csv - Row 12" gives "sales.csv". A label that starts with the separator has no name
  // before it and falls through to the default.
  if (const auto cut = label.find(kRowLabel); cut != std::string::npos && cut > 0)
    return label.substr(0, cut);
  return "Imported data";
}

}  // namespace

std::vector<Dataset> workspaceDatasets(const SandboxServices& services, const std::string& organisationId) {
  std::vector<Dataset> datasets;
  for (const auto& document : services.documents.list(services.options.databaseId, "integration_data")) {
    if (textOf(document.data, "organisation_id") != organisationId) continue;
    auto row = rowOf(document.data);
    // Row records carry their index; the summary record of an import does not.
    if (!row.is_object() || !row.contains("_rowIndex")) continue;
    const auto name = datasetNameOf(document.data);
    auto it =
        std::find_if(datasets.begin(), datasets.end(), [&](const Dataset& d) { return d.name == name; });
    // The reference may point into the vector, which a later emplace_back can move, so it is used
    // only within this pass.
    auto& dataset = it != datasets.end() ? *it : datasets.emplace_back(Dataset{name, {}, {}});
    Json cells = Json::object();
    for (const auto& [column, value] : row.items()) {
      // Names with a leading underscore, such as _rowIndex, are left out of both the columns and
      // the cells.
      if (column.starts_with('_')) continue;
      // Rows may differ in their columns: a new one is added to the dataset, but earlier rows get
      // no cell for it, so readers must allow for absent cells.
      if (std::find(dataset.columns.begin(), dataset.columns.end(), column) == dataset.columns.end())
        dataset.columns.push_back(column);
      cells[column] = value;
    }
    dataset.rows.push_back(std::move(cells));
  }
  return datasets;
}

}  // namespace tavrel::sandbox
