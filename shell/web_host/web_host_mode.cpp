/*
 * Runs the web host from start to signal: the context is built and started on the core thread,
 * while the calling thread prints the address and waits in join. On SIGINT or SIGTERM the core is
 * stopped with two steps, one closing the server and one destroying the context.
 */
#include "shell/web_host/web_host_mode.hpp"

#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>

#include "shell/common/core_thread.hpp"
#include "shell/platform/secret_credential_store.hpp"
#include "shell/web_host/web_host_server.hpp"

namespace tavrel {
namespace {

// Everything the web host's core holds; built and destroyed on the core thread.
struct WebHostContext {
  WebHostContext(asio::io_context& io, unsigned short port)
      : app(io, Config::fromEnvironment(), credentials, clock),
        server(app, assets, port),
        signals(io, SIGINT, SIGTERM) {}

  // Fields are built from top to bottom, so each must stay below what its constructor is given:
  // app below clock and credentials, server below app and assets.
  RealClock clock;
  SecretCredentialStore credentials;
  App app;
  AssetTable assets;
  WebHostServer server;
  asio::signal_set signals;
};

}  // namespace

int runWebHost(unsigned short port) {
  CoreThread core;
  std::unique_ptr<WebHostContext> context;
  std::string address;
  try {
    core.start([&] {
      context = std::make_unique<WebHostContext>(core.io(), port);
      address = context->server.entryAddress();
      context->server.start();
      context->signals.async_wait([&](const boost::system::error_code& error, int) {
        if (error) return;
        core.stop([&] { context->server.stop(); }, [&] { context.reset(); });
      });
    });
  } catch (const std::exception& e) {
    std::cerr << "Tavrel Agent could not build its application context: " << e.what() << "\n";
    return 101;
  }
  std::cout << "Tavrel Agent is serving on " << address << std::endl;
  core.join();
  return 0;
}

}  // namespace tavrel
