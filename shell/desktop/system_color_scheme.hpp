#pragma once
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdint>
#include <optional>

namespace tavrel {

// The window follows the system's colour scheme. The settings portal's
// org.freedesktop.appearance color-scheme (read at start, then followed through SettingChanged)
// becomes GTK's dark preference: GTK draws the window's chrome by it, and WebKit hands it to the
// page as prefers-color-scheme, live. Without the portal, or while it states no preference,
// GTK's own settings stand (gtk-application-prefer-dark-theme, a theme named "…-dark",
// GTK_THEME="…:dark").
class SystemColorScheme {
 public:
  // Reads the portal on `bus` (null: no session bus, GTK's settings alone).
  explicit SystemColorScheme(GDBusConnection* bus);
  ~SystemColorScheme();
  SystemColorScheme(const SystemColorScheme&) = delete;
  SystemColorScheme& operator=(const SystemColorScheme&) = delete;

  // Whether GTK's settings ask for dark, as WebKit reads them for the page.
  static bool prefersDark();

  // Paints `view` in the page's background colour of the scheme, now and whenever it changes,
  // so the window shows no white before the page draws.
  static void paintBehindPage(WebKitWebView* view);

 private:
  static void onSettingChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                               GVariant* parameters, gpointer self);
  void apply(std::optional<std::uint32_t> portalScheme);

  GDBusConnection* bus_;
  guint subscription_ = 0;
  bool gtkPrefersDark_;  // GTK's own preference, kept while the portal states none
};

}  // namespace tavrel
