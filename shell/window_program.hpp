#pragma once

namespace tavrel {

// The desktop window is a program of its own, tavrel-agent-window, installed beside
// tavrel-agent (its path relative to this executable is fixed at build time), so that the
// commands that need no window never load GTK and WebKit. Replaces this process with it,
// keeping `programName` as its name (the application's name on the desktop). Returns only when
// it cannot be started, with the exit status after an error message.
int openWindowProgram(const char* programName, bool automation);

}  // namespace tavrel
