/*
 * Connects the GTK main loop, the web view and the core. The constructor prepares the web context,
 * the storage session and the quit signals, but no window; run() then leads to startup, which sets
 * up the menu and the colour scheme, and to activate, which opens the window or, under automation,
 * holds the app until a driver asks for a view. Text posted by the page reaches core_ through the
 * bridge handler, and the core's messages come back through channel_, attached to the view while
 * its window exists. Callbacks get this object as a raw pointer, so it must outlive run().
 */
#include "shell/desktop/desktop_application.hpp"

#include <glib-unix.h>

#include <csignal>
#include <string>

#include "shell/desktop/first_paint_report.hpp"
#include "shell/desktop/link_opener.hpp"
#include "shell/desktop/page_script.hpp"

namespace tavrel {
namespace {

constexpr const char* kApplicationId = "org.tavrelbi.agent";
constexpr const char* kDisplayName = "Tavrel Agent";
constexpr int kWidth = 1100;
constexpr int kHeight = 800;

// Gives an empty string for any value that is not a string, so onBridgeMessage drops it and
// openOutwardAddress refuses it. The text is allocated for the caller, hence the copy and the
// g_free.
std::string stringOf(JSCValue* value) {
  if (!jsc_value_is_string(value)) return {};
  char* text = jsc_value_to_string(value);
  std::string result(text);
  g_free(text);
  return result;
}

const char* requestUri(WebKitNavigationAction* action) {
  auto* request = webkit_navigation_action_get_request(action);
  return request ? webkit_uri_request_get_uri(request) : nullptr;
}

// The window shows the entry page only (its routes live in the fragment).
bool isEntryPage(std::string_view uri) {
  const std::string_view entry = kEntryPageUri;
  // The size test comes first so that the index stays in range. Only a fragment may follow the
  // entry address: entry plus "#/a" passes, entry plus "?a" or "2" does not.
  return uri.starts_with(entry) && (uri.size() == entry.size() || uri[entry.size()] == '#');
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer) {
  // FALSE leaves the decision to WebKit's default handling. A response decision is not a
  // navigation decision, so it must leave before the cast below.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const char* uri = requestUri(
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && isEntryPage(uri)) return FALSE;
  // A plain navigation to an outward address is refused without being opened; only a new-window
  // request reaches the system's handler here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && uri && isOutwardAddress(uri))
    openOutwardAddress(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open(): never a second window; outward addresses go to the system's handler.
GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  if (const char* uri = requestUri(action); uri && isOutwardAddress(uri)) openOutwardAddress(uri);
  return nullptr;
}

void onViewClose(WebKitWebView* view, gpointer) {
  // The root is null while the view is in no window. Destroying the window leads to
  // onWindowDestroyed, which clears the shell's pointers.
  if (auto* window = gtk_widget_get_root(GTK_WIDGET(view))) gtk_window_destroy(GTK_WINDOW(window));
}

void onQuit(GSimpleAction*, GVariant*, gpointer application) {
  g_application_quit(G_APPLICATION(application));
}

// SIGINT and SIGTERM end the app as closing the window does, so the core shuts down in order.
gboolean onQuitSignal(gpointer application) {
  g_application_quit(G_APPLICATION(application));
  // Keeping the source means its id is still valid when the destructor removes it.
  return G_SOURCE_CONTINUE;
}

void installMenu(GtkApplication* application) {
  auto* quit = g_simple_action_new("quit", nullptr);
  g_signal_connect(quit, "activate", G_CALLBACK(onQuit), application);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(quit));
  g_object_unref(quit);
  const char* accelerators[] = {"<Primary>q", nullptr};
  gtk_application_set_accels_for_action(application, "app.quit", accelerators);
}

}  // namespace

// core_ is declared before scheme_, and members are built in declaration order, so scheme_ can be
// given core_ instead of the moved-from parameter.
DesktopApplication::DesktopApplication(const AssetTable& assets, std::string policy, CoreLink core,
                                       DesktopChannel& channel, bool automation)
    : core_(std::move(core)),
      scheme_(assets, std::move(policy), core_),
      channel_(channel),
      automation_(automation),
      // A WebDriver run starts its own instance, whatever else is running.
      application_(gtk_application_new(kApplicationId,
                                       automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS)),
      context_(webkit_web_context_new()) {
  g_set_application_name(kDisplayName);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  scheme_.registerOn(context_);
  if (automation_) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(onAutomationStarted), this);
  } else {
    // Persistent, so the page's storage survives restarts.
    const auto data = std::string(g_get_user_data_dir()) + "/tavrel-agent/webkit";
    const auto cache = std::string(g_get_user_cache_dir()) + "/tavrel-agent/webkit";
    session_ = webkit_network_session_new(data.c_str(), cache.c_str());
  }
  g_signal_connect(application_, "startup", G_CALLBACK(onStartup), this);
  g_signal_connect(application_, "activate", G_CALLBACK(onActivate), this);
  // GLib runs these handlers from the main loop, not in signal context, so onQuitSignal may call
  // GApplication.
  signalSources_ = {g_unix_signal_add(SIGINT, onQuitSignal, application_),
                    g_unix_signal_add(SIGTERM, onQuitSignal, application_)};
}

DesktopApplication::~DesktopApplication() {
  // The signal sources hold application_ as a bare pointer, so they go before its reference is
  // dropped.
  for (auto source : signalSources_) g_source_remove(source);
  if (session_) g_object_unref(session_);
  g_object_unref(context_);
  g_object_unref(application_);
}

int DesktopApplication::run(const char* programName) {
  // The shell reads its own options; GApplication sees none.
  char* argv[] = {const_cast<char*>(programName), nullptr};
  return g_application_run(G_APPLICATION(application_), 1, argv);
}

void DesktopApplication::onStartup(GtkApplication* application, gpointer self) {
  installMenu(application);
  gtk_window_set_default_icon_name(kApplicationId);
  // Null when the session bus cannot be reached; colorScheme_ is still created, and is given that
  // null.
  auto* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  static_cast<DesktopApplication*>(self)->colorScheme_.emplace(bus);
  if (bus) g_object_unref(bus);
}

void DesktopApplication::onActivate(GtkApplication* application, gpointer self) {
  auto& shell = *static_cast<DesktopApplication*>(self);
  // Without automation, starting the program again activates the running instance, which then only
  // raises its window.
  if (shell.window_) {
    gtk_window_present(shell.window_);
    return;
  }
  // Under automation the window waits for the driver's session; until then the app stays.
  if (shell.automation_)
    g_application_hold(G_APPLICATION(application));
  else
    shell.openMainWindow();
}

void DesktopApplication::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                             gpointer self) {
  auto* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kDisplayName);
  webkit_application_info_set_version(info, TAVREL_VERSION_MAJOR, TAVREL_VERSION_MINOR, TAVREL_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationWantsView), self);
}

WebKitWebView* DesktopApplication::onAutomationWantsView(WebKitAutomationSession*, gpointer self) {
  auto& shell = *static_cast<DesktopApplication*>(self);
  // The window is opened before the hold taken in onActivate is released, so the application is
  // never without something that keeps it running. Later requests while the window is open get the
  // same view, with no second release.
  if (!shell.window_) {
    shell.openMainWindow();
    g_application_release(G_APPLICATION(shell.application_));
  }
  return shell.view_;
}

WebKitWebView* DesktopApplication::createView() {
  auto* manager = webkit_user_content_manager_new();
  const char* ownPages[] = {"tavrel://localhost/*", nullptr};
  auto* script = webkit_user_script_new(pageScript(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, ownPages, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  // The handlers are connected before the names are registered, so no message can arrive unheard.
  g_signal_connect(manager, (std::string("script-message-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(onBridgeMessage), this);
  g_signal_connect(manager, (std::string("script-message-received::") + kLinkHandler).c_str(),
                   G_CALLBACK(onLinkMessage), this);
  webkit_user_content_manager_register_script_message_handler(manager, kBridgeHandler, nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, kLinkHandler, nullptr);

  auto* settings = webkit_settings_new();
  // The view's open-window request is not a click; it reaches "create" only with this.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // The view is a document with no 3D or video: painted on the CPU it shows its first frame
  // about a second sooner (no GL set-up and shader builds for shadows and rounded corners,
  // which software GL makes slow) and the web process holds less memory.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // The driver's session is borrowed from the context, so neither this method nor the destructor
  // releases it.
  auto* session = session_ ? session_ : webkit_web_context_get_network_session_for_automation(context_);
  // Context, content manager and network session can be set only at construction, hence one
  // g_object_new with all of them. The view keeps its own references to manager and settings, so
  // ours are dropped afterwards.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", manager, "network-session",
      session, "settings", settings, "is-controlled-by-automation", automation_, nullptr));
  g_object_unref(manager);
  g_object_unref(settings);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(onCreate), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(onViewClose), nullptr);
  return view;
}

void DesktopApplication::openMainWindow() {
  view_ = createView();
  SystemColorScheme::paintBehindPage(view_);
  auto* window = gtk_application_window_new(application_);
  window_ = GTK_WINDOW(window);
  gtk_widget_set_name(window, "main");
  gtk_window_set_title(window_, kDisplayName);
  gtk_window_set_default_size(window_, kWidth, kHeight);
  gtk_window_set_child(window_, GTK_WIDGET(view_));
  g_signal_connect(window, "destroy", G_CALLBACK(onWindowDestroyed), this);
  // The channel and the paint report are hooked up before the load starts, so neither can miss the
  // first page.
  channel_.attach(view_);
  reportFirstPaintWhenAsked(view_);
  webkit_web_view_load_uri(view_, kEntryPageUri);
  gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void DesktopApplication::onWindowDestroyed(GtkWidget*, gpointer self) {
  auto& shell = *static_cast<DesktopApplication*>(self);
  // Detaching releases the channel's reference to the view; messages delivered from now on find no
  // view and are dropped.
  shell.channel_.attach(nullptr);
  shell.window_ = nullptr;
  shell.view_ = nullptr;
}

// Both message handlers check this first, going by the view's current address; it is false with no
// view or no address. The added slash ends the origin, so an address whose host merely begins like
// it does not match.
bool DesktopApplication::showsOwnPage() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri && std::string_view(uri).starts_with(std::string(kAppOrigin) + "/");
}

void DesktopApplication::onBridgeMessage(WebKitUserContentManager*, JSCValue* value, gpointer self) {
  auto& shell = *static_cast<DesktopApplication*>(self);
  if (!shell.showsOwnPage()) return;
  // The link posts the text to the core thread, so the GTK loop does not wait for the core here.
  if (auto message = stringOf(value); !message.empty()) shell.core_.message(std::move(message));
}

void DesktopApplication::onLinkMessage(WebKitUserContentManager*, JSCValue* value, gpointer self) {
  if (static_cast<DesktopApplication*>(self)->showsOwnPage()) openOutwardAddress(stringOf(value));
}

}  // namespace tavrel
