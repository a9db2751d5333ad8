#pragma once
#include <string>

#include "core/app/config.hpp"

namespace tavrel {

// The Content-Security-Policy of the web host's pages: only the server's own scripts and the
// human check's, requests to the server (its WebSocket included), the three service hosts (the
// fallback transport) and the human check's host, frames only from the human check's host.
std::string contentSecurityPolicy(const Config& config, unsigned short port);

}  // namespace tavrel
