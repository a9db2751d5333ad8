#pragma once
// The Tavrel API's registration endpoints, open to guests: POST /api/onboarding/register (the
// sign-in page's form; it creates the account, whose workspace is then set up on the onboarding
// page) and POST /api/onboarding/chat (the registration conversation, which creates both). Both
// refuse a human-check token that does not pass; the conversation starts without one for the
// desktop client.
#include "sandbox/human_check_tokens.hpp"
#include "sandbox/registration_agent.hpp"
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

void addOnboardingRoutes(Router& router, const SandboxServices& services, HumanCheckTokens& humanChecks,
                         RegistrationAgent& agent);

}  // namespace tavrel::sandbox
