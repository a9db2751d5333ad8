#pragma once
// The rows an organisation imported (documents of `integration_data`), grouped into datasets:
// what the agent's answers are computed from.
#include <string>
#include <vector>

#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

struct Dataset {
  std::string name;
  std::vector<std::string> columns;  // in the order first seen
  std::vector<Json> rows;            // column → cell value
};

// The organisation's row records in the order stored, grouped by `data_type` (else the source
// name of the record's label); summary records and unreadable `raw_data` are left out.
std::vector<Dataset> workspaceDatasets(const SandboxServices& services, const std::string& organisationId);

}  // namespace tavrel::sandbox
