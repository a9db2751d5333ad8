#pragma once
#include <optional>
#include <string>

namespace tavrel {

// What tavrel-agent was asked to do.
struct CommandLine {
  enum class Mode { Desktop, Serve, Check, Version, Help };
  Mode mode = Mode::Desktop;
  bool automation = false;  // --automation: a WebDriver may drive the window
  unsigned short port = 0;  // --serve --port N; 0 is any free port
  std::string email;        // --check --email ADDRESS
};

inline constexpr const char* kUsage =
    "Usage: tavrel-agent [--automation]          open the window\n"
    "       tavrel-agent --serve [--port N]      serve the interface to this machine's browser\n"
    "       tavrel-agent --check --email ADDRESS check the services (password on standard input)\n"
    "       tavrel-agent profile [--json] FILE...  print the summary the agent gets of each file\n"
    "       tavrel-agent --version | --help\n";

// The command line, or nothing when it is not one of the forms of kUsage.
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv);

}  // namespace tavrel
