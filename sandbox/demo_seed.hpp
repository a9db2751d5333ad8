#pragma once
// The demo data of `--seed demo`: an account, its organisation, the membership between them, the
// account's knowledge dataset with two documents, a few conversations, two saved reports and an
// older report entry, an integration, and a few insights of the organisation.
// Seeding again changes nothing but the password, when a different one is given.
#include <string>

#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

inline constexpr std::string_view kDemoEmail = "demo@tavrel.test";

void seedDemo(const SandboxServices& services, const std::string& password);

}  // namespace tavrel::sandbox
