#pragma once
// The reports the agent saved, per user (and the organisation they were saved for). Kept apart
// from the Appwrite database, which cannot reach them.
#include <optional>
#include <string>
#include <vector>

#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

struct ReportFields {
  std::string title;
  std::string period;
  Json reportJson;                       // a ReportContent object, a text, or null
  std::optional<std::string> createdAt;  // the creation time's text; now when absent
};

StoredDocument addReport(const SandboxServices& services, const std::string& userId,
                         const std::optional<std::string>& organisationId, const ReportFields& fields);
// The user's reports, newest first; only those of `organisationId` when it is given.
std::vector<StoredDocument> reportsOf(const SandboxServices& services, const std::string& userId,
                                      const std::optional<std::string>& organisationId);
// False when the user has no report `id`.
bool removeReport(const SandboxServices& services, const std::string& userId, const std::string& id);
void removeReportsOf(const SandboxServices& services, const std::string& userId);

// A report as GET /api/reports lists it.
Json reportModel(const StoredDocument& report);

}  // namespace tavrel::sandbox
