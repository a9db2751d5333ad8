#pragma once

namespace tavrel {

// The desktop mode of tavrel-agent: builds the application context on the core thread, then
// runs the window until the user quits. Returns the exit status: 101 when the context cannot
// be built, 1 when the window system cannot start.
int runDesktop(const char* programName, bool automation);

}  // namespace tavrel
