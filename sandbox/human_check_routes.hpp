#pragma once
// The stand-in for Google's reCAPTCHA: the explicit-render script at /recaptcha/api.js and the
// token its widget asks for when ticked (POST /recaptcha/token), served on the sandbox's own
// port and on a plain-HTTP loopback port of their own (which a browser loads without trusting
// the sandbox's CA, as it loads Google's script over trusted HTTPS); and, on the sandbox's port,
// POST /__sandbox/recaptcha {"next": "pass" | "expire" | "fail"} to decide how the next check
// ends.
#include "sandbox/human_check_tokens.hpp"
#include "sandbox/router.hpp"

namespace tavrel::sandbox {

void addHumanCheckRoutes(Router& router, HumanCheckTokens& tokens);
void addHumanCheckControl(Router& router, HumanCheckTokens& tokens);
// The stand-in's port answers every origin: `response` with the CORS headers that allow it, or
// the answer to a preflight.
Response answerHumanCheckFromAnyOrigin(const Request& request, Response response);

}  // namespace tavrel::sandbox
