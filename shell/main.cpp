// tavrel-agent: the desktop window (default, in the program tavrel-agent-window), the web host
// (--serve), a check of the configured services from the command line (--check) or the profile
// of files (profile). Only the window loads GTK and WebKit.
#include <iostream>
#include <string>
#include <vector>

#include "core/app/config.hpp"
#include "core/app/profile_command.hpp"
#include "core/platform/log.hpp"
#include "shell/account_check.hpp"
#include "shell/command_line.hpp"
#include "shell/web_host/web_host_mode.hpp"
#include "shell/window_program.hpp"

int main(int argc, char** argv) {
  using namespace tavrel;
  // Profiling files from the command line needs no window and no display.
  if (argc > 1 && std::string(argv[1]) == "profile")
    return runProfileCommand(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
  auto line = parseCommandLine(argc, argv);
  if (!line) {
    std::cerr << kUsage;
    return 2;
  }
  switch (line->mode) {
    case CommandLine::Mode::Version:
      std::cout << "Tavrel Agent " << kAppVersion << "\n";
      return 0;
    case CommandLine::Mode::Help:
      std::cout << kUsage;
      return 0;
    case CommandLine::Mode::Check: {
      std::string password;
      std::getline(std::cin, password);
      return runAccountCheck(line->email, std::move(password));
    }
    case CommandLine::Mode::Serve:
      log::openDefaultFile();
      return runWebHost(line->port);
    case CommandLine::Mode::Desktop:
      return openWindowProgram(argv[0], line->automation);
  }
  return 2;
}
