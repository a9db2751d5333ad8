#pragma once
// A small org.freedesktop.Notifications server for desktop tests, on its own thread and the
// session bus: it says it reads markup in bodies, records what it is asked to show, and can
// report a click on a notification.
#include <gio/gio.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavrel::test {

class NotificationServer {
 public:
  struct Shown {
    std::string appName, summary, body;
    std::vector<std::string> actions;  // key, label, key, label …
  };

  NotificationServer() : thread_([this] { run(); }) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return owned_ || failed_; });
  }
  ~NotificationServer() {
    g_main_loop_quit(loop_);  // running unless the bus could not be reached
    thread_.join();
  }
  bool owned() const { return owned_; }
  std::vector<Shown> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  // The user clicks notification `id`: the server reports its default action.
  void click(guint id) {
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
          auto& [server, clicked] = *static_cast<std::pair<NotificationServer*, guint>*>(data);
          g_dbus_connection_emit_signal(server->bus_, nullptr, "/org/freedesktop/Notifications",
                                        "org.freedesktop.Notifications", "ActionInvoked",
                                        g_variant_new("(us)", clicked, "default"), nullptr);
          delete static_cast<std::pair<NotificationServer*, guint>*>(data);
          return G_SOURCE_REMOVE;
        },
        new std::pair<NotificationServer*, guint>(this, id));
  }

 private:
  static constexpr const char* kInterface = R"(<node><interface name="org.freedesktop.Notifications">
    <method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify"><arg type="s"/><arg type="u"/><arg type="s"/><arg type="s"/><arg type="s"/>
      <arg type="as"/><arg type="a{sv}"/><arg type="i"/><arg type="u" direction="out"/></method>
  </interface></node>)";

  static void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto& server = *static_cast<NotificationServer*>(self);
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
        std::lock_guard lock(server.mutex_);
        Shown shown{appName, summary, body, {}};
        for (auto** action = actions; action && *action; ++action) shown.actions.emplace_back(*action);
        server.shown_.push_back(std::move(shown));
      }
      g_free(actions);
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
    }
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
      static const GDBusInterfaceVTable vtable{&NotificationServer::onCall, nullptr, nullptr, {}};
      const guint object = g_dbus_connection_register_object(
          bus, "/org/freedesktop/Notifications", node->interfaces[0], &vtable, this, nullptr, nullptr);
      const guint name = g_bus_own_name_on_connection(
          bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
          [](GDBusConnection*, const char*, gpointer self) {
            static_cast<NotificationServer*>(self)->signal(true);
          },
          [](GDBusConnection*, const char*, gpointer self) {
            static_cast<NotificationServer*>(self)->signal(false);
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
  std::vector<Shown> shown_;
  GMainLoop* loop_ = nullptr;
  GMainContext* context_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::thread thread_;
};

}  // namespace tavrel::test
