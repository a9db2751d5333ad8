/*
 * Carries the desktop portal's colour scheme into GTK's dark preference and keeps a web view's
 * background in step with it. The constructor notes GTK's own preference, subscribes to the
 * portal's changes and then reads the present value; the read and the later signals both pass
 * through schemeOf and end in apply. Setting the GTK property there raises its notify signal,
 * which repaints the views given to paintBehindPage. The shared GtkSettings object is thus the
 * link between the portal half and the painting half.
 */
#include "shell/desktop/system_color_scheme.hpp"

#include <string_view>

namespace tavrel {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
constexpr const char* kPreferDark = "gtk-application-prefer-dark-theme";
// An answer that keeps the window waiting longer would show the page in the wrong scheme first.
constexpr int kReadTimeoutMs = 1000;

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
constexpr std::uint32_t kNoPreference = 0;
constexpr std::uint32_t kPreferDarkScheme = 1;

// The page's --background in each scheme (web/src/ui/tokens.css): white, and hsl(222.2 47% 8%).
constexpr GdkRGBA kLightBackground{1.0F, 1.0F, 1.0F, 1.0F};
// Worked out from the hsl value: the chroma is 0.16 * 0.47 = 0.0752, so blue is the highest
// channel at 0.08 + 0.0376 = 0.1176 and red the lowest at 0.08 - 0.0376 = 0.0424.
constexpr GdkRGBA kDarkBackground{0.0424F, 0.0647F, 0.1176F, 1.0F};

// The scheme in a portal's value, which older portals wrap in one variant more.
std::optional<std::uint32_t> schemeOf(GVariant* value) {
  // Takes its own reference, so each round of the loop can drop what it holds while the caller's
  // value stays untouched. A number inside two variants takes two rounds; anything but a uint32
  // gives no scheme.
  GVariant* held = g_variant_ref(value);
  while (g_variant_is_of_type(held, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(held);
    g_variant_unref(held);
    held = inner;
  }
  std::optional<std::uint32_t> scheme;
  if (g_variant_is_of_type(held, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(held);
  g_variant_unref(held);
  return scheme;
}

std::optional<std::uint32_t> readPortalScheme(GDBusConnection* bus) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortal, kPortalPath, kSettings, "Read", g_variant_new("(ss)", kAppearance, kColorScheme),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kReadTimeoutMs, nullptr, nullptr);
  if (!reply) return std::nullopt;  // no portal, or one without the setting: GTK's settings stand
  GVariant* value = g_variant_get_child_value(reply, 0);
  auto scheme = schemeOf(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return scheme;
}

void paint(GtkSettings*, GParamSpec*, gpointer view) {
  const auto& colour = SystemColorScheme::prefersDark() ? kDarkBackground : kLightBackground;
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &colour);
}

}  // namespace

SystemColorScheme::SystemColorScheme(GDBusConnection* bus) : bus_(bus) {
  auto* settings = gtk_settings_get_default();
  gboolean preferDark = FALSE;
  if (settings) g_object_get(settings, kPreferDark, &preferDark, nullptr);
  // Must be taken before apply first writes the same property, or the portal's choice would pass
  // for GTK's own.
  gtkPrefersDark_ = preferDark;
  if (!bus_) return;
  g_object_ref(bus_);
  // Subscribing before the read leaves no gap in which a change could be missed.
  subscription_ =
      g_dbus_connection_signal_subscribe(bus_, kPortal, kSettings, "SettingChanged", kPortalPath, kAppearance,
                                         G_DBUS_SIGNAL_FLAGS_NONE, onSettingChanged, this, nullptr);
  apply(readPortalScheme(bus_));
}

SystemColorScheme::~SystemColorScheme() {
  if (!bus_) return;
  // The subscription holds a bare pointer to this object, so it must end with it.
  g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  g_object_unref(bus_);
}

bool SystemColorScheme::prefersDark() {
  auto* settings = gtk_settings_get_default();
  gboolean preferDark = FALSE;
  char* theme = nullptr;
  if (settings) g_object_get(settings, kPreferDark, &preferDark, "gtk-theme-name", &theme, nullptr);
  const bool darkTheme = theme && std::string_view(theme).ends_with("-dark");
  g_free(theme);
  const char* forced = g_getenv("GTK_THEME");
  return preferDark || darkTheme || (forced && std::string_view(forced).ends_with(":dark"));
}

void SystemColorScheme::paintBehindPage(WebKitWebView* view) {
  auto* settings = gtk_settings_get_default();
  paint(settings, nullptr, view);
  if (!settings) return;
  // Connected for the view's life only.
  for (const char* change : {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name"})
    g_signal_connect_object(settings, change, G_CALLBACK(paint), view, G_CONNECT_DEFAULT);
}

void SystemColorScheme::onSettingChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                         GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* key = nullptr;
  // The text is borrowed from parameters and must not be freed. The namespace needs no check, as
  // the subscription already filters on it.
  g_variant_get_child(parameters, 1, "&s", &key);
  if (std::string_view(key) != kColorScheme) return;
  GVariant* value = g_variant_get_child_value(parameters, 2);
  static_cast<SystemColorScheme*>(self)->apply(schemeOf(value));
  g_variant_unref(value);
}

void SystemColorScheme::apply(std::optional<std::uint32_t> portalScheme) {
  auto* settings = gtk_settings_get_default();
  if (!settings || !portalScheme) return;
  // Only 1 means dark: 2 and unknown values mean light, and 0 goes back to the preference noted at
  // construction.
  const bool dark = *portalScheme == kNoPreference ? gtkPrefersDark_ : *portalScheme == kPreferDarkScheme;
  g_object_set(settings, kPreferDark, dark ? TRUE : FALSE, nullptr);
}

}  // namespace tavrel
