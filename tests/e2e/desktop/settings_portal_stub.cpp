// A settings portal for the desktop end-to-end tests: owns org.freedesktop.portal.Desktop on the
// session bus with the colour scheme it is given (0 no preference, 1 dark, 2 light), and
// announces each scheme it then reads from its input, one a line, until its input ends.
#include <iostream>
#include <string>

#include "tests/e2e/desktop/settings_portal.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: settings_portal_stub <scheme>\n";
    return 2;
  }
  tavrel::test::SettingsPortal portal(static_cast<std::uint32_t>(std::stoul(argv[1])));
  if (!portal.owned()) {
    std::cerr << "settings_portal_stub: could not own the name on the session bus\n";
    return 1;
  }
  std::cout << "ready" << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
    portal.change(static_cast<std::uint32_t>(std::stoul(line)));
    std::cout << "changed" << std::endl;
  }
  return 0;
}
