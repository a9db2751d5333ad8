#pragma once
// One object on the session bus for desktop tests, served from a thread of its own: it owns a
// well-known name, registers an interface at a path and hands each method call to its owner.
#include <gio/gio.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tavrel::test {

class BusService {
 public:
  using OnCall = std::function<void(const char* method, GVariant* parameters, GDBusMethodInvocation*)>;

  // Returns once the name is owned, or could not be.
  BusService(const char* name, const char* path, const char* introspection, OnCall onCall)
      : name_(name), path_(path), introspection_(introspection), onCall_(std::move(onCall)), thread_([this] {
          run();
        }) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return owned_ || failed_; });
  }
  ~BusService() {
    g_main_loop_quit(loop_);  // running unless the bus could not be reached
    thread_.join();
  }
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;

  bool owned() const { return owned_; }

  // Emits `signal` of `interface` from the object, on the service's own thread.
  void emit(const char* interface, const char* signal, GVariant* parameters) {
    struct Emitted {
      BusService* service;
      const char* interface;
      const char* signal;
      GVariant* parameters;
    };
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
          auto* emitted = static_cast<Emitted*>(data);
          g_dbus_connection_emit_signal(emitted->service->bus_, nullptr, emitted->service->path_,
                                        emitted->interface, emitted->signal, emitted->parameters, nullptr);
          g_variant_unref(emitted->parameters);
          delete emitted;
          return G_SOURCE_REMOVE;
        },
        new Emitted{this, interface, signal, g_variant_ref_sink(parameters)});
  }

 private:
  static void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    static_cast<BusService*>(self)->onCall_(method, parameters, invocation);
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
      auto* node = g_dbus_node_info_new_for_xml(introspection_, nullptr);
      static const GDBusInterfaceVTable vtable{&BusService::onCall, nullptr, nullptr, {}};
      const guint object =
          g_dbus_connection_register_object(bus, path_, node->interfaces[0], &vtable, this, nullptr, nullptr);
      const guint name = g_bus_own_name_on_connection(
          bus, name_, G_BUS_NAME_OWNER_FLAGS_NONE,
          [](GDBusConnection*, const char*, gpointer self) { static_cast<BusService*>(self)->signal(true); },
          [](GDBusConnection*, const char*, gpointer self) { static_cast<BusService*>(self)->signal(false); },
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

  const char* name_;
  const char* path_;
  const char* introspection_;
  OnCall onCall_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::atomic<bool> owned_ = false, failed_ = false;
  GMainLoop* loop_ = nullptr;
  GMainContext* context_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::thread thread_;  // last: it starts once every member above is made
};

}  // namespace tavrel::test
