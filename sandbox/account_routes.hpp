#pragma once
// Appwrite's account routes under /v1/account: create, get, rename, e-mail sessions, JWTs and
// session deletion.
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

void addAccountRoutes(Router& router, const SandboxServices& services);

}  // namespace tavrel::sandbox
