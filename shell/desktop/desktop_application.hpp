#pragma once
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <array>
#include <optional>

#include "shell/common/asset_table.hpp"
#include "shell/desktop/asset_scheme.hpp"
#include "shell/desktop/core_link.hpp"
#include "shell/desktop/desktop_channel.hpp"
#include "shell/desktop/system_color_scheme.hpp"

namespace tavrel {

// The GTK application org.tavrelbi.agent and its one window "main": a web view on the app's
// own scheme showing the entry page, that never navigates elsewhere and opens outward links
// with the system's handler. With automation allowed (--automation), the window is made when
// a WebDriver session asks for it. Window and page follow the system's colour scheme.
class DesktopApplication {
 public:
  DesktopApplication(const AssetTable& assets, std::string policy, CoreLink core, DesktopChannel& channel,
                     bool automation);
  ~DesktopApplication();
  DesktopApplication(const DesktopApplication&) = delete;
  DesktopApplication& operator=(const DesktopApplication&) = delete;

  // Runs the event loop until the user quits; returns the exit status.
  int run(const char* programName);

 private:
  static void onStartup(GtkApplication* application, gpointer self);
  static void onActivate(GtkApplication* application, gpointer self);
  static void onAutomationStarted(WebKitWebContext* context, WebKitAutomationSession* session, gpointer self);
  static WebKitWebView* onAutomationWantsView(WebKitAutomationSession* session, gpointer self);
  static void onWindowDestroyed(GtkWidget* window, gpointer self);
  static void onBridgeMessage(WebKitUserContentManager* manager, JSCValue* value, gpointer self);
  static void onLinkMessage(WebKitUserContentManager* manager, JSCValue* value, gpointer self);

  WebKitWebView* createView();
  void openMainWindow();
  bool showsOwnPage() const;

  CoreLink core_;
  AssetScheme scheme_;
  DesktopChannel& channel_;
  bool automation_;
  GtkApplication* application_;
  WebKitWebContext* context_;
  WebKitNetworkSession* session_ = nullptr;  // null under automation: the driver's own is used
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::array<guint, 2> signalSources_{};
  std::optional<SystemColorScheme> colorScheme_;  // from startup on, once GTK has its settings
};

}  // namespace tavrel
