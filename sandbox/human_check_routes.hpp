#pragma once
// The stand-in for Google's reCAPTCHA: the explicit-render script at /recaptcha/api.js, the token
// its widget asks for when ticked (POST /recaptcha/token), and POST /__sandbox/recaptcha
// {"next": "pass" | "expire" | "fail"} to decide how the next check ends.
#include "sandbox/human_check_tokens.hpp"
#include "sandbox/router.hpp"

namespace tavrel::sandbox {

void addHumanCheckRoutes(Router& router, HumanCheckTokens& tokens);

}  // namespace tavrel::sandbox
