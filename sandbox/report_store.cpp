/*
 * Keeps reports as documents in the shared DocumentStore, under a database name of their own.
 * addReport writes the fields that the other functions read back by name, so both sides must agree
 * on keys such as "user_id". Ownership is checked here: reportsOf filters on it, removeReport
 * tests it before removing, and removeReportsOf builds on reportsOf.
 */
#include "sandbox/report_store.hpp"

#include <algorithm>

#include "sandbox/appwrite_ids.hpp"
#include "sandbox/time_text.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kReportsDatabase = "tavrel_api";
constexpr std::string_view kReports = "reports";

// A missing, null or non-text field reads as "", so a report saved without an organisation simply
// fails a filter on a real organisation id.
std::string textOf(const Json& data, const char* name) {
  const auto it = data.find(name);
  return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

StoredDocument addReport(const SandboxServices& services, const std::string& userId,
                         const std::optional<std::string>& organisationId, const ReportFields& fields) {
  StoredDocument report{std::string(kReportsDatabase), std::string(kReports), uniqueId(services.clock)};
  // Read once, so that the default created_at, createdMs and updatedMs all name the same moment.
  const auto now = services.clock.nowMs();
  report.data = Json{{"user_id", userId},
                     {"organisation_id", organisationId ? Json(*organisationId) : Json()},
                     {"title", fields.title},
                     {"period", fields.period},
                     {"report_json", fields.reportJson},
                     {"created_at", fields.createdAt.value_or(isoUtcDate(now))}};
  report.createdBy = userId;
  report.createdMs = report.updatedMs = now;
  services.documents.insert(report);
  return report;
}

std::vector<StoredDocument> reportsOf(const SandboxServices& services, const std::string& userId,
                                      const std::optional<std::string>& organisationId) {
  std::vector<StoredDocument> reports;
  for (auto& report : services.documents.list(kReportsDatabase, kReports)) {
    if (textOf(report.data, "user_id") != userId) continue;
    if (organisationId && textOf(report.data, "organisation_id") != *organisationId) continue;
    reports.push_back(std::move(report));
  }
  // Newest first depends on list() giving the oldest first; a created_at supplied by the caller
  // plays no part in the order.
  std::reverse(reports.begin(), reports.end());
  return reports;
}

bool removeReport(const SandboxServices& services, const std::string& userId, const std::string& id) {
  const auto report = services.documents.get(kReportsDatabase, kReports, id);
  // An unknown id and another user's report give the same answer.
  if (!report || textOf(report->data, "user_id") != userId) return false;
  return services.documents.remove(kReportsDatabase, kReports, id);
}

void removeReportsOf(const SandboxServices& services, const std::string& userId) {
  for (const auto& report : reportsOf(services, userId, std::nullopt))
    services.documents.remove(kReportsDatabase, kReports, report.id);
}

Json reportModel(const StoredDocument& report) {
  Json model = report.data;
  model["$id"] = report.id;
  model["$createdAt"] = appwriteDate(report.createdMs);
  return model;
}

}  // namespace tavrel::sandbox
