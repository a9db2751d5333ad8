#pragma once
// A stand-in for the web portal: every page under /portal is one small HTML page.
#include "sandbox/router.hpp"

namespace tavrel::sandbox {

void addPortalRoutes(Router& router);

}  // namespace tavrel::sandbox
