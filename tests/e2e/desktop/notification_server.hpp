#pragma once
// A small org.freedesktop.Notifications server for desktop tests, on its own thread and the
// session bus: it says it reads markup in bodies, records what it is asked to show, and can
// report a click on a notification.
#include <gio/gio.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/e2e/desktop/bus_service.hpp"

namespace tavrel::test {

class NotificationServer {
 public:
  struct Shown {
    std::string appName, summary, body;
    std::vector<std::string> actions;  // key, label, key, label …
  };

  bool owned() const { return bus_.owned(); }
  std::vector<Shown> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  // The user clicks notification `id`: the server reports its default action.
  void click(guint id) {
    bus_.emit("org.freedesktop.Notifications", "ActionInvoked", g_variant_new("(us)", id, "default"));
  }

 private:
  static constexpr const char* kInterface = R"(<node><interface name="org.freedesktop.Notifications">
    <method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify"><arg type="s"/><arg type="u"/><arg type="s"/><arg type="s"/><arg type="s"/>
      <arg type="as"/><arg type="a{sv}"/><arg type="i"/><arg type="u" direction="out"/></method>
  </interface></node>)";

  void onCall(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    if (g_strcmp0(method, "GetServerInformation") == 0) {
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(ssss)", "fake", "tavrel", "1", "1.2"));
    } else if (g_strcmp0(method, "GetCapabilities") == 0) {
      const char* capabilities[] = {"body", "body-markup", nullptr};
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
    } else {
      const char *appName = nullptr, *summary = nullptr, *body = nullptr;
      const char** actions = nullptr;
      g_variant_get_child(parameters, 0, "&s", &appName);
      g_variant_get_child(parameters, 3, "&s", &summary);
      g_variant_get_child(parameters, 4, "&s", &body);
      g_variant_get_child(parameters, 5, "^a&s", &actions);
      {
        std::lock_guard lock(mutex_);
        Shown shown{appName, summary, body, {}};
        for (auto** action = actions; action && *action; ++action) shown.actions.emplace_back(*action);
        shown_.push_back(std::move(shown));
      }
      g_free(actions);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
    }
  }

  std::mutex mutex_;
  std::vector<Shown> shown_;
  // Last: its thread calls onCall, which uses the members above.
  BusService bus_{"org.freedesktop.Notifications", "/org/freedesktop/Notifications", kInterface,
                  [this](const char* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
                    onCall(method, parameters, invocation);
                  }};
};

}  // namespace tavrel::test
