#pragma once
// Appwrite's document routes under /v1/databases/{db}/collections/{col}/documents.
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

void addDocumentRoutes(Router& router, const SandboxServices& services);

}  // namespace tavrel::sandbox
