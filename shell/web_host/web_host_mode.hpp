#pragma once

namespace tavrel {

// The web host mode of tavrel-agent (--serve): no window; the core and the web host server on
// the core thread until SIGINT or SIGTERM. Prints the address to open, with this launch's
// token. Returns the exit status: 101 when the context (the listener included) cannot be built.
int runWebHost(unsigned short port);

}  // namespace tavrel
