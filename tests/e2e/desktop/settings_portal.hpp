#pragma once
// A small settings portal for desktop tests, on its own thread and the session bus: it owns
// org.freedesktop.portal.Desktop, answers Read and ReadOne for org.freedesktop.appearance
// color-scheme (Read wrapped in one variant more, as older portals do) and announces a change
// with SettingChanged.
#include <gio/gio.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tavrel::test {

class SettingsPortal {
 public:
  explicit SettingsPortal(std::uint32_t scheme) : scheme_(scheme), thread_([this] { run(); }) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return owned_ || failed_; });
  }
  ~SettingsPortal() {
    g_main_loop_quit(loop_);
    thread_.join();
  }
  bool owned() const { return owned_; }
  // The user picks another scheme: 0 no preference, 1 dark, 2 light.
  void change(std::uint32_t scheme) {
    scheme_ = scheme;
    g_main_context_invoke(
        context_,
        [](gpointer self) -> gboolean {
          auto& portal = *static_cast<SettingsPortal*>(self);
          g_dbus_connection_emit_signal(portal.bus_, nullptr, "/org/freedesktop/portal/desktop",
                                        "org.freedesktop.portal.Settings", "SettingChanged",
                                        g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                      g_variant_new_uint32(portal.scheme_)),
                                        nullptr);
          return G_SOURCE_REMOVE;
        },
        this);
  }

 private:
  static constexpr const char* kInterface = R"(<node><interface name="org.freedesktop.portal.Settings">
    <method name="Read"><arg type="s"/><arg type="s"/><arg type="v" direction="out"/></method>
    <method name="ReadOne"><arg type="s"/><arg type="s"/><arg type="v" direction="out"/></method>
  </interface></node>)";

  static void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto& portal = *static_cast<SettingsPortal*>(self);
    const char *space = nullptr, *key = nullptr;
    g_variant_get(parameters, "(&s&s)", &space, &key);
    if (g_strcmp0(space, "org.freedesktop.appearance") != 0 || g_strcmp0(key, "color-scheme") != 0) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                 "Requested setting not found");
      return;
    }
    GVariant* value = g_variant_new_uint32(portal.scheme_);
    if (g_strcmp0(method, "Read") == 0) value = g_variant_new_variant(value);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
  }

  void run() {
    auto* context = g_main_context_new();
    context_ = context;
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    auto* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    bus_ = bus;
    if (!bus) {
      signal(false);
    } else {
      auto* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
      static const GDBusInterfaceVTable vtable{&SettingsPortal::onCall, nullptr, nullptr, {}};
      const guint object = g_dbus_connection_register_object(
          bus, "/org/freedesktop/portal/desktop", node->interfaces[0], &vtable, this, nullptr, nullptr);
      const guint name = g_bus_own_name_on_connection(
          bus, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
          [](GDBusConnection*, const char*, gpointer self) {
            static_cast<SettingsPortal*>(self)->signal(true);
          },
          [](GDBusConnection*, const char*, gpointer self) {
            static_cast<SettingsPortal*>(self)->signal(false);
          },
          this, nullptr);
      g_main_loop_run(loop_);
      g_bus_unown_name(name);
      g_dbus_connection_unregister_object(bus, object);
      g_dbus_node_info_unref(node);
      g_object_unref(bus);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }
  void signal(bool owned) {
    std::lock_guard lock(mutex_);
    (owned ? owned_ : failed_) = true;
    ready_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::atomic<bool> owned_ = false, failed_ = false;
  std::atomic<std::uint32_t> scheme_;
  GMainLoop* loop_ = nullptr;
  GMainContext* context_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::thread thread_;
};

}  // namespace tavrel::test
