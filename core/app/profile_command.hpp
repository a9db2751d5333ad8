#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace tavrel {

// `tavrel-agent profile [--json] FILE…`: each file read from disk as the chat stages it, and
// printed as the attachment summary that would travel to the agent (or, with --json, one line
// per file holding its file profile and attachment descriptor). A file that cannot be read
// gets its error on `err`. Needs no display. `args` are the words after "profile".
// Returns the exit status: 0, 1 when some file could not be read, 2 for a wrong command line.
int runProfileCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tavrel
