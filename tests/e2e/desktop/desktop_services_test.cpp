// The desktop's platform services against a real GTK display (Xvfb) and a private session bus:
// dialogs answered as a user would, the clipboard read back, notifications received by a small
// notification server on the bus, the colour scheme told by a small settings portal there.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "shell/desktop/linux_desktop_services.hpp"
#include "shell/desktop/system_color_scheme.hpp"
#include "tests/e2e/desktop/notification_server.hpp"
#include "tests/e2e/desktop/settings_portal.hpp"

namespace tavrel {
namespace {

using test::NotificationServer;

// Runs the GTK loop until `done` holds, for at most five seconds; a tick wakes the loop to look.
void iterateUntil(const std::function<bool()>& done) {
  // An iteration blocks until some source is ready, so the 50 ms tick bounds how long `done` goes
  // unchecked. Running out of time is not reported here: the caller's next expectation has to
  // catch it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  const guint tick = g_timeout_add(
      50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
}

// Gives each test two threads: the test's own runs GTK and plays the user, while core_ runs io_,
// where the services' tasks are started. A test must keep the GTK loop turning while it waits, or
// a dialog could neither appear nor be answered; await and iterateUntil do that.
class DesktopServicesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gtk_init(); }
  DesktopServicesTest() : work_(io_.get_executor()), core_([this] { io_.run(); }) {}
  ~DesktopServicesTest() override {
    // Without the work guard io_.run() returns once its remaining work is done, which lets the
    // join finish.
    work_.reset();
    core_.join();
  }

  // Runs the GTK loop until `task` has finished on the core thread; meanwhile `act` runs on the
  // GTK thread whenever the loop is idle, as a user at the screen would.
  template <typename T>
  T await(Task<T> task, const std::function<void()>& act = {}) {
    // Written on the core thread by the completion handler, which sets the atomic `done` last;
    // this thread reads the other two only after it has seen `done`.
    std::optional<T> result;
    std::exception_ptr failure;
    std::atomic<bool> done = false;
    asio::co_spawn(io_, std::move(task), [&](std::exception_ptr e, T value) {
      failure = e;
      if (!e) result = std::move(value);
      done = true;
      // Ends a blocking iteration at once instead of at the next tick.
      g_main_context_wakeup(nullptr);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A tick wakes the loop, so that `act` looks again even when nothing else happens.
    const guint tick = g_timeout_add(
        50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done && std::chrono::steady_clock::now() < deadline) {
      // Pending events are handled first, so that `act` looks at the windows as they are now; the
      // blocking iteration after it then waits for something new.
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      if (act) act();
      g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    if (!done) throw std::runtime_error("the service did not answer");
    // An exception from the task is raised again on the test's thread, where the test framework
    // can report it.
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
  }

  // Returns the first visible toplevel that passes `test`, or null, as happens on the early rounds
  // before a dialog has opened. g_list_model_get_item hands over a reference, which is dropped at
  // once: GTK holds its own for as long as the window is open, so the result is borrowed and must
  // not be kept past that.
  template <typename Test>
  static GtkWidget* toplevel(Test test) {
    auto* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
      auto* window = GTK_WIDGET(g_list_model_get_item(windows, i));
      g_object_unref(window);
      if (test(window) && gtk_widget_get_visible(window)) return window;
    }
    return nullptr;
  }
  static GtkWidget* messageDialog() {
    return toplevel([](GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w); });
  }
  static GtkWidget* fileDialog() {
    return toplevel([](GtkWidget* w) { return GTK_IS_FILE_CHOOSER_DIALOG(w); });
  }

  // The order matters: core_ starts running io_ as soon as it is made, so io_ and work_ must come
  // before it.
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread core_;
  LinuxDesktopServices services_;
};

// `act` runs on many rounds of the loop, so `answered` makes sure that each dialog is answered
// once, even if it is still visible on a later round. Destroying the window sends no OK, and must
// count as a no.
TEST_F(DesktopServicesTest, ConfirmIsYesOnlyWhenTheUserSaysOk) {
  struct Case {
    const char* name;
    std::function<void(GtkWidget*)> answer;
    bool want;
  };
  for (const auto& [name, answer, want] : std::vector<Case>{
           {"OK", [](GtkWidget* d) { gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_OK); }, true},
           {"Cancel", [](GtkWidget* d) { gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL); }, false},
           {"closed unanswered", [](GtkWidget* d) { gtk_window_destroy(GTK_WINDOW(d)); }, false},
       }) {
    bool answered = false;
    const bool yes = await(services_.confirm("Delete the report \"Q3\"?"), [&] {
      if (auto* dialog = messageDialog(); dialog && !answered) {
        answered = true;
        answer(dialog);
      }
    });
    EXPECT_EQ(yes, want) << name;
  }
}

TEST_F(DesktopServicesTest, SaveWritesTheTextWhereTheUserChose) {
  // The process id keeps test runs on the same machine out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("tavrel-save-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::string suggested;
  std::string proposedFolder;
  bool answered = false;
  // The name offered holds a slash, which would mean a folder in a path; the dialog must propose
  // "Q3-report.md" for "Q3/report.md". The file is then looked for under that name, since the test
  // changes only the folder.
  const bool saved = await(services_.saveTextAsFile("Q3/report.md", "# Q3\n\nrevenue ↑ 12 %\n"), [&] {
    auto* dialog = fileDialog();
    if (!dialog || answered) return;
    answered = true;
    char* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialog));
    suggested = name ? name : "";
    g_free(name);
    // Read before the test sets its own folder below, which would hide what the service proposed.
    if (GFile* proposed = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog))) {
      char* path = g_file_get_path(proposed);
      proposedFolder = path ? path : "";
      g_free(path);
      g_object_unref(proposed);
    }
    GFile* place = g_file_new_for_path(folder.c_str());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), place, nullptr);
    g_object_unref(place);
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  });
  EXPECT_TRUE(saved);
  EXPECT_EQ(suggested, "Q3-report.md");
  EXPECT_EQ(proposedFolder, documentsFolder());
  std::ifstream in(folder / "Q3-report.md");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "# Q3\n\nrevenue ↑ 12 %\n");

  // Reset for the second dialog, where a cancelled save must give false.
  answered = false;
  EXPECT_FALSE(await(services_.saveTextAsFile("other.md", "x"), [&] {
    if (auto* dialog = fileDialog(); dialog && !answered) {
      answered = true;
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    }
  }));
  std::filesystem::remove_all(folder);
}

TEST_F(DesktopServicesTest, CopiedTextIsOnTheClipboard) {
  // The copy is started on the core thread, so it may not have happened when post returns.
  asio::post(io_, [this] { services_.copyToClipboard("tavrel ✓"); });
  auto* clipboard = gdk_display_get_clipboard(gdk_display_get_default());
  // GDK gives a content provider only while this process owns the clipboard, so non-null means
  // that the copy has arrived.
  iterateUntil([&] { return gdk_clipboard_get_content(clipboard) != nullptr; });
  struct Read {
    std::string text;
    bool done = false;
  } read;
  // The read finishes through the GTK loop, so `read` has to outlive the wait below.
  gdk_clipboard_read_text_async(
      clipboard, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto& reading = *static_cast<Read*>(data);
        char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, nullptr);
        reading.text = text ? text : "";
        g_free(text);
        reading.done = true;
      },
      &read);
  iterateUntil([&] { return read.done; });
  EXPECT_EQ(read.text, "tavrel ✓");
}

TEST_F(DesktopServicesTest, NotificationsNeedAServerAndShowTheBodyAsText) {
  // Nobody owns the notification name on the private bus yet; the same question gets a yes once
  // the server below does.
  EXPECT_FALSE(await(services_.notificationsAllowed()));
  NotificationServer server;
  ASSERT_TRUE(server.owned());
  EXPECT_TRUE(await(services_.notificationsAllowed()));
  std::atomic<bool> clicked = false;
  services_.notify("New insight: <b>churn</b>", "Revenue & churn <a href=\"https://evil.test\">fell</a>",
                   [&] { clicked = true; });
  // The server records on its own thread: the tick wakes this loop to look.
  iterateUntil([&] { return !server.shown().empty(); });
  ASSERT_EQ(server.shown().size(), 1u);
  EXPECT_EQ(server.shown()[0].appName, "Tavrel Agent");
  EXPECT_EQ(server.shown()[0].summary, "New insight: <b>churn</b>");
  // The server says that it reads markup in bodies, so the body must arrive escaped, & as &amp;
  // and < as &lt;, to be shown as typed. The summary above is expected unchanged, tags and all.
  EXPECT_EQ(server.shown()[0].body,
            "Revenue &amp; churn &lt;a href=&quot;https://evil.test&quot;&gt;fell&lt;/a&gt;");
  // Actions come as key and label in turn: one action, "default", labelled "View".
  EXPECT_EQ(server.shown()[0].actions, (std::vector<std::string>{"default", "View"}));
  // A click on it reaches the one who sent it.
  server.click(1);
  // The click names id 1 because that is what this server answers to Notify.
  iterateUntil([&] { return clicked.load(); });
  EXPECT_TRUE(clicked);
}

bool gtkPrefersDark() {
  // GTK writes a gboolean, which is an int, so a C++ bool would be too small a target.
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

// Whether the view shows a dark background behind its page.
bool paintedDark(WebKitWebView* view) {
  // Each channel runs from 0 to 1, so the sum goes from 0 for black to 3 for white. A grey of 0.1
  // gives 0.3 and is dark; one of 0.3 gives 0.9 and is not.
  GdkRGBA colour;
  webkit_web_view_get_background_color(view, &colour);
  return colour.red + colour.green + colour.blue < 0.6F;
}

TEST(SystemColorSchemeTest, ThePortalsSchemeLeadsGtkAndTheViewLive) {
  gtk_init();
  // The setting is shared by the whole process, so the test starts from a known light value and
  // puts it back at the end.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  auto* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  ASSERT_NE(bus, nullptr);
  // A new widget's reference is floating; sinking it makes the test the owner, matched by the
  // unref at the end.
  auto* view = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new()));
  SystemColorScheme::paintBehindPage(view);
  EXPECT_FALSE(paintedDark(view));
  {
    // The portal already says dark before the scheme object is made, so the checks below need no
    // loop: the first value must be in force once the constructor returns.
    test::SettingsPortal portal(1);
    ASSERT_TRUE(portal.owned());
    SystemColorScheme scheme(bus);
    EXPECT_TRUE(gtkPrefersDark());
    EXPECT_TRUE(paintedDark(view));
    // The user switches: light, dark, then no preference, where GTK's own setting (light) stands.
    for (const auto& [value, dark] :
         std::vector<std::pair<std::uint32_t, bool>>{{2, false}, {1, true}, {0, false}}) {
      // Each value flips the one before, from dark to light, dark and light again, so a change
      // that never arrives cannot pass unnoticed.
      portal.change(value);
      iterateUntil([&] { return gtkPrefersDark() == dark; });
      EXPECT_EQ(gtkPrefersDark(), dark) << "scheme " << value;
      // Checked without a further wait: the view has to be repainted by the time GTK's setting is
      // seen to change.
      EXPECT_EQ(paintedDark(view), dark) << "scheme " << value;
    }
  }
  // Without the portal GTK's settings decide, and the view still follows them.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  {
    // The portal went with the block above, so this object finds none on the bus.
    SystemColorScheme scheme(bus);
    EXPECT_TRUE(gtkPrefersDark());
    EXPECT_TRUE(paintedDark(view));
  }
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", FALSE, nullptr);
  // No SystemColorScheme is alive here and the loop has not run since the setting changed, so the
  // view must follow GTK's setting directly.
  EXPECT_FALSE(paintedDark(view));
  g_object_unref(view);
  g_object_unref(bus);
}

}  // namespace
}  // namespace tavrel
