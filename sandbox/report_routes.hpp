#pragma once
// The saved reports of the Tavrel API, each reachable by its owner only:
//   GET /api/reports?userId&organisationId?&limit   → {documents: [...], total}
//     (403 when userId is not the caller or the organisation is not theirs)
//   DELETE /api/reports/{id}                         → {success: true} (404 for another's report)
// and for tests, POST /__sandbox/reports {email, reports: [{title?, period?, report_json?,
// created_at?}]}, which replaces that account's reports.
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

void addReportRoutes(Router& router, const SandboxServices& services);

}  // namespace tavrel::sandbox
