#pragma once
// POST /api/agent/knowledge, the Tavrel API's door to the knowledge service, for the caller's
// own datasets only (404 for any other):
//   "uploadDocument" {datasetId, fileName, mimeType?, base64}  → {document: {id, name, …}}
//   "listDocuments"  {datasetId, maxDocuments?: 1–100, default 100} → {data: [...], total, has_more}
//   "deleteDocument" {datasetId, documentId}                   → {result: "success"}
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

void addKnowledgeRoutes(Router& router, const SandboxServices& services);

}  // namespace tavrel::sandbox
