// tavrel-agent-window [--automation]: the desktop window, started by tavrel-agent, which reads
// the user's command line.
#include <iostream>
#include <string_view>

#include "core/platform/log.hpp"
#include "shell/desktop/desktop_shell.hpp"

int main(int argc, char** argv) {
  const bool automation = argc == 2 && std::string_view(argv[1]) == "--automation";
  if (argc > 2 || (argc == 2 && !automation)) {
    std::cerr << "tavrel-agent-window is started by tavrel-agent\n";
    return 2;
  }
  tavrel::log::openDefaultFile();
  return tavrel::runDesktop(argv[0], automation);
}
