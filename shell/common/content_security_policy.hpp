#pragma once
#include <string>
#include <vector>

#include "core/app/config.hpp"

namespace tavrel {

// The Content-Security-Policy of the view's page, on the desktop and on the web host alike: only
// the page's own scripts and the human check's, requests to the page's origin, `ownSockets`, the
// three service hosts (the allowlist) and the human check's host (its token), images only from the page itself (an answer cannot
// make the window call out), frames only from the human check's host, and no framing, <base>
// or form submission.
std::string contentSecurityPolicy(const Config& config, const std::vector<std::string>& ownSockets = {});

}  // namespace tavrel
