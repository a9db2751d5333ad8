#pragma once
// A small settings portal for desktop tests, on its own thread and the session bus: it owns
// org.freedesktop.portal.Desktop, answers Read and ReadOne for org.freedesktop.appearance
// color-scheme (Read wrapped in one variant more, as older portals do) and announces a change
// with SettingChanged.
#include <gio/gio.h>

#include <atomic>
#include <cstdint>

#include "tests/e2e/desktop/bus_service.hpp"

namespace tavrel::test {

class SettingsPortal {
 public:
  explicit SettingsPortal(std::uint32_t scheme) : scheme_(scheme) {}

  bool owned() const { return bus_.owned(); }
  // The user picks another scheme: 0 no preference, 1 dark, 2 light.
  void change(std::uint32_t scheme) {
    scheme_ = scheme;
    bus_.emit(
        "org.freedesktop.portal.Settings", "SettingChanged",
        g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(scheme)));
  }

 private:
  static constexpr const char* kInterface = R"(<node><interface name="org.freedesktop.portal.Settings">
    <method name="Read"><arg type="s"/><arg type="s"/><arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s"/><arg type="s"/><arg type="v" direction="out"/></method>
  </interface></node>)";

  void onCall(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    const char *space = nullptr, *key = nullptr;
    g_variant_get(parameters, "(&s&s)", &space, &key);
    if (g_strcmp0(space, "org.freedesktop.appearance") != 0 || g_strcmp0(key, "color-scheme") != 0) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                 "Requested setting not found");
      return;
    }
    GVariant* value = g_variant_new_uint32(scheme_);
    if (g_strcmp0(method, "Read") == 0) value = g_variant_new_variant(value);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
  }

  std::atomic<std::uint32_t> scheme_;
  // Last: its thread calls onCall, which uses the members above.
  BusService bus_{"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kInterface,
                  [this](const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
                    onCall(method, parameters, invocation);
                  }};
};

}  // namespace tavrel::test
