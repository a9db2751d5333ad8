// A notification server for the desktop end-to-end tests: owns org.freedesktop.Notifications on
// the session bus and writes each notification it is asked to show as one JSON line to the file
// it is given, until it is ended.
#include <csignal>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "tests/e2e/desktop/notification_server.hpp"

namespace {

volatile std::sig_atomic_t ended = 0;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: notification_recorder <file>\n";
    return 2;
  }
  std::signal(SIGTERM, [](int) { ended = 1; });
  tavrel::test::NotificationServer server;
  if (!server.owned()) {
    std::cerr << "notification_recorder: could not own the name on the session bus\n";
    return 1;
  }
  std::cout << "ready" << std::endl;
  std::size_t written = 0;
  while (!ended) {
    const auto shown = server.shown();
    if (shown.size() > written) {
      std::ofstream out(argv[1], std::ios::app);
      for (; written < shown.size(); ++written)
        out << nlohmann::json{{"appName", shown[written].appName},
                              {"summary", shown[written].summary},
                              {"body", shown[written].body},
                              {"actions", shown[written].actions}}
                   .dump()
            << "\n";
    }
    g_usleep(50000);
  }
  return 0;
}
