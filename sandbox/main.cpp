// tavrel-sandbox: the local stand-in for the Tavrel API and Appwrite, over HTTPS on loopback.
#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "sandbox/demo_seed.hpp"
#include "sandbox/human_check_tokens.hpp"
#include "sandbox/sandbox.hpp"
#include "sandbox/secrets.hpp"

namespace {

using namespace tavrel;
using namespace tavrel::sandbox;

// The closing line comes last and `std::endl` flushes, so a process reading this through a pipe
// gets the whole block once it sees "sandbox ready". The password line appears only when demo data
// was seeded.
void printReady(const Sandbox& sandbox, unsigned short port, const std::optional<std::string>& demoPassword) {
  const auto base = "https://127.0.0.1:" + std::to_string(port);
  const auto& options = sandbox.options();
  if (demoPassword) std::cout << "demo account: " << kDemoEmail << " password: " << *demoPassword << "\n";
  std::cout << "export TAVREL_API_URL=" << base << "/api\n"
            << "export TAVREL_APPWRITE_ENDPOINT=" << base << "/v1\n"
            << "export TAVREL_APPWRITE_PROJECT=" << options.projectId << "\n"
            << "export TAVREL_APPWRITE_DATABASE=" << options.databaseId << "\n"
            << "export TAVREL_PORTAL_URL=" << base << "/portal\n"
            << "export TAVREL_RECAPTCHA_SCRIPT_URL=http://127.0.0.1:" << sandbox.humanCheckPort()
            << "/recaptcha/api.js?render=explicit\n"
            << "export TAVREL_DESKTOP_MARKER=" << kDesktopMarker << "\n"
            << "export TAVREL_EXTRA_CA_FILE=" << sandbox.tlsFiles().caCertificate.string() << "\n"
            << "sandbox ready" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a closed stdout or socket must not end the sandbox
  SandboxOptions options;
  try {
    // Starts at `argv + 1` to leave out the program name. Options are parsed in their own try
    // block so that a bad one prints the usage and exits with 2, while a failure later on exits
    // with 1.
    options = parseSandboxOptions(std::vector<std::string>(argv + 1, argv + argc), std::getenv);
  } catch (const std::exception& e) {
    std::cerr << "tavrel-sandbox: " << e.what() << "\n" << kSandboxUsage << "\n";
    return 2;
  }
  try {
    asio::io_context io;
    Sandbox sandbox(io, options);
    // The port is known only after the start, and the printed addresses need it.
    const auto port = sandbox.start();
    std::optional<std::string> demoPassword;
    if (options.seedDemo) {
      // A password from the options wins; otherwise each start makes a new one of 16 characters,
      // shown by `printReady`.
      demoPassword = options.demoPassword.value_or(randomAlphanumeric(16));
      sandbox.seedDemo(*demoPassword);
    }
    asio::signal_set signals(io, SIGINT, SIGTERM);
    // Capturing locals by reference works because the handler runs inside `io.run()`, while
    // `sandbox` and `io` are still alive.
    signals.async_wait([&](const boost::system::error_code&, int) {
      sandbox.stop();
      io.stop();
    });
    printReady(sandbox, port, demoPassword);
    // Blocks here until the signal handler stops the context; `main` then returns 0.
    io.run();
  } catch (const std::exception& e) {
    std::cerr << "tavrel-sandbox: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
