/*
 * Starts the core thread, builds the context on it, runs the GTK application on the calling thread
 * and then takes everything down again. Page messages and uploads cross to the core as tasks
 * posted to its io_context, and the GTK side waits for none of them.
 */
#include "shell/desktop/desktop_shell.hpp"

#include <gtk/gtk.h>
#include <libnotify/notify.h>

#include <iostream>
#include <memory>

#include "core/app/app.hpp"
#include "core/app/window.hpp"
#include "shell/common/asset_table.hpp"
#include "shell/common/content_security_policy.hpp"
#include "shell/common/core_thread.hpp"
#include "shell/desktop/desktop_application.hpp"
#include "shell/desktop/desktop_channel.hpp"
#include "shell/desktop/linux_desktop_services.hpp"
#include "shell/platform/secret_credential_store.hpp"

namespace tavrel {
namespace {

// Everything the desktop core holds; built and destroyed on the core thread.
struct DesktopContext {
  explicit DesktopContext(asio::io_context& io)
      : app(io, Config::fromEnvironment(), credentials, clock),
        window(Window::open(app, channel, HostKind::Desktop)) {
    window->setDesktopServices(&services);
    // While the web process starts: the keyring daemon wakes and the service answers who is
    // signed in, so the first page does not wait for either.
    asio::post(io, [this] {
      // The window may already have been reset when this posted task runs.
      if (window) window->checkAccessEarly();
    });
  }

  // Members are destroyed in reverse order: window goes first, then the services and channel it
  // was given, and app goes before the credentials and clock it was built with.
  RealClock clock;
  SecretCredentialStore credentials;
  App app;
  AssetTable assets;
  DesktopChannel channel;
  LinuxDesktopServices services;
  Window::Ptr window;
};

}  // namespace

int runDesktop(const char* programName, bool automation) {
  if (!gtk_init_check()) {
    std::cerr << "Tavrel Agent could not start: no window system is available (is DISPLAY or WAYLAND_DISPLAY "
                 "set?)\n";
    return 1;
  }
  notify_init("Tavrel Agent");

  CoreThread core;
  std::unique_ptr<DesktopContext> context;
  try {
    core.start([&] { context = std::make_unique<DesktopContext>(core.io()); });
  } catch (const std::exception& e) {
    std::cerr << "Tavrel Agent could not build its application context: " << e.what() << "\n";
    return 101;
  }

  auto& io = core.io();
  // The link's functions keep this bare reference, so the window must outlive the application that
  // calls them.
  auto& window = *context->window;
  CoreLink link{
      [&io, &window](std::string message) {
        asio::post(io, [&window, message = std::move(message)] { window.receive(message); });
      },
      [&io, &window](FileUpload upload, std::string bytes) {
        asio::post(io, [&window, upload, bytes = std::move(bytes)]() mutable {
          window.receiveFile(upload.requestId, upload.index, std::move(bytes));
        });
      },
  };
  int status = 0;
  {
    // The scope destroys the application before the core stops, because it keeps a reference to
    // the context's channel.
    DesktopApplication application(context->assets, contentSecurityPolicy(context->app.config()),
                                   std::move(link), context->channel, automation);
    status = application.run(programName);
  }
  core.stop([&] { context->window.reset(); }, [&] { context.reset(); });
  core.join();
  notify_uninit();
  return status;
}

}  // namespace tavrel
