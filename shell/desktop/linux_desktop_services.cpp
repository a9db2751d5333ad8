/*
 * Carries out the core's desktop requests on the GTK thread. Calls with an outcome go through
 * awaitOnGtk, which resumes the coroutine once done is called; the others are handed over with
 * invokeOnGtk and return nothing, though notify runs a callback on a click. A dialog's outcome is
 * held in an Answer owned by the signal closure or by the pending write, so the waiting coroutine
 * gets a result when that owner goes, answered or not.
 */
#include "shell/desktop/linux_desktop_services.hpp"

#include <gtk/gtk.h>
#include <libnotify/notify.h>

#include <memory>
#include <stdexcept>

#include "core/platform/log.hpp"
#include "shell/desktop/gtk_dispatch.hpp"
#include "shell/desktop/link_opener.hpp"

namespace tavrel {
namespace {

constexpr const char* kTitle = "Tavrel Agent";
constexpr const char* kIconName = "org.tavrelbi.agent";

// Null before an application exists or when it has no active window; dialogs then open without a
// parent, and a click on a notification raises nothing.
GtkWindow* parentWindow() {
  auto* application = g_application_get_default();
  return application ? gtk_application_get_active_window(GTK_APPLICATION(application)) : nullptr;
}

// A dialog's outcome, given once; a dialog that goes unanswered (its window closed) counts as "no".
struct Answer {
  GtkDone<bool> done;
  bool given = false;
  void give(std::exception_ptr failure, bool value) {
    // Only the first call counts. Once confirm's handler has given the reply, destroying the
    // dialog deletes the Answer, and the "no" from its destructor stops here.
    if (given) return;
    given = true;
    done(failure, value);
  }
  ~Answer() { give(nullptr, false); }
};

// GLib calls this when the closure holding the data is released, for instance as the object is
// destroyed, so the data must have been made as a T with new.
template <typename T>
void deleteData(gpointer data, GClosure*) {
  delete static_cast<T*>(data);
}

void writeFile(GFile* file, const std::string& text, std::unique_ptr<Answer> answer) {
  auto* bytes = g_bytes_new(text.data(), text.size());
  // GIO takes its own reference to bytes, which is already a copy of text, so neither our
  // reference nor text has to last until the write ends.
  g_file_replace_contents_bytes_async(
      file, bytes, nullptr, FALSE, G_FILE_CREATE_REPLACE_DESTINATION, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes back the Answer that release() gives up below, so it is deleted when this callback
        // ends.
        std::unique_ptr<Answer> finished(static_cast<Answer*>(data));
        GError* error = nullptr;
        if (g_file_replace_contents_finish(G_FILE(source), result, nullptr, &error)) {
          finished->give(nullptr, true);
        } else {
          finished->give(std::make_exception_ptr(
                             std::runtime_error(std::string("Could not save the file: ") + error->message)),
                         false);
          g_error_free(error);
        }
      },
      answer.release());
  g_bytes_unref(bytes);
}

// The body as plain text: a server that reads markup in bodies gets it escaped, so text from
// the service cannot style the notification or add links and images to it.
std::string plainBody(const std::string& body) {
  GList* capabilities = notify_get_server_caps();
  const bool markup =
      g_list_find_custom(capabilities, "body-markup", reinterpret_cast<GCompareFunc>(g_strcmp0));
  g_list_free_full(capabilities, g_free);
  if (!markup) return body;
  // For example, "a & b" becomes "a &amp; b", which such a server shows as it was written.
  char* escaped = g_markup_escape_text(body.c_str(), -1);
  std::string text(escaped);
  g_free(escaped);
  return text;
}

}  // namespace

std::string documentsFolder() {
  // Null when no such folder is configured; a configured folder that does not exist also falls
  // back to the home folder.
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (documents && g_file_test(documents, G_FILE_TEST_IS_DIR)) return documents;
  return g_get_home_dir();
}

Task<bool> LinuxDesktopServices::confirm(std::string message) {
  return awaitOnGtk<bool>([message = std::move(message)](GtkDone<bool> done) {
    // The message goes in through "%s", so percent signs in it stay plain text.
    auto* dialog = gtk_message_dialog_new(
        parentWindow(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), kTitle);
    // Only OK answers true; Cancel and closing the dialog give false. If the parent's destruction
    // takes the dialog without a response, releasing the closure deletes the Answer, which then
    // says no.
    g_signal_connect_data(dialog, "response",
                          G_CALLBACK(+[](GtkDialog* shown, int response, gpointer answer) {
                            static_cast<Answer*>(answer)->give(nullptr, response == GTK_RESPONSE_OK);
                            gtk_window_destroy(GTK_WINDOW(shown));
                          }),
                          new Answer{std::move(done)}, &deleteData<Answer>, G_CONNECT_DEFAULT);
    gtk_window_present(GTK_WINDOW(dialog));
  });
}

// Resumes with true only after the file is written and with false on cancel; a failed write is
// thrown to the awaiting caller. A name such as "a/b.txt" is offered as "a-b.txt".
Task<bool> LinuxDesktopServices::saveTextAsFile(std::string fileName, std::string text) {
  // The suggested name is a name, not a path.
  for (auto& c : fileName)
    if (c == '/') c = '-';
  return awaitOnGtk<bool>([fileName = std::move(fileName), text = std::move(text)](GtkDone<bool> done) {
    // Unlike a GTK window, the native chooser belongs to whoever created it; the response handler
    // drops this reference.
    auto* chooser = gtk_file_chooser_native_new("Save as", parentWindow(), GTK_FILE_CHOOSER_ACTION_SAVE,
                                                "_Save", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), fileName.c_str());
    GFile* folder = g_file_new_for_path(documentsFolder().c_str());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder, nullptr);
    g_object_unref(folder);
    struct Save {
      std::unique_ptr<Answer> answer;
      std::string text;
    };
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(+[](GtkNativeDialog* shown, int response, gpointer data) {
          auto* save = static_cast<Save*>(data);
          GFile* file =
              response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_file(GTK_FILE_CHOOSER(shown)) : nullptr;
          if (file) {
            // From here the write owns the Answer. On cancel it stays in Save, and its deletion
            // along with the closure gives false.
            writeFile(file, save->text, std::move(save->answer));
            g_object_unref(file);
          }
          g_object_unref(shown);
        }),
        new Save{std::make_unique<Answer>(std::move(done)), text}, &deleteData<Save>, G_CONNECT_DEFAULT);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  });
}

void LinuxDesktopServices::copyToClipboard(std::string text) {
  invokeOnGtk([text = std::move(text)] {
    if (auto* display = gdk_display_get_default())
      gdk_clipboard_set_text(gdk_display_get_clipboard(display), text.c_str());
  });
}

void LinuxDesktopServices::openExternal(std::string url) {
  invokeOnGtk([url = std::move(url)] { openOutwardAddress(url); });
}

Task<bool> LinuxDesktopServices::notificationsAllowed() {
  return awaitOnGtk<bool>([](GtkDone<bool> done) {
    // Allowed means a notification server answers.
    char *name = nullptr, *vendor = nullptr, *version = nullptr, *specVersion = nullptr;
    // If initialisation fails the server is not asked and the four pointers stay null, which
    // g_free accepts.
    const bool answered = (notify_is_initted() || notify_init(kTitle)) &&
                          notify_get_server_info(&name, &vendor, &version, &specVersion);
    g_free(name);
    g_free(vendor);
    g_free(version);
    g_free(specVersion);
    done(nullptr, answered);
  });
}

void LinuxDesktopServices::notify(std::string title, std::string body, std::function<void()> activated) {
  invokeOnGtk([title = std::move(title), body = std::move(body), activated = std::move(activated)]() mutable {
    if (!notify_is_initted() && !notify_init(kTitle)) return;
    auto* notification = notify_notification_new(title.c_str(), plainBody(body).c_str(), kIconName);
    notify_notification_set_app_name(notification, kTitle);
    // The default action (a click on the notification) brings the window to the front, then tells
    // the core.
    notify_notification_add_action(
        notification, "default", "View",
        [](NotifyNotification*, char*, gpointer data) {
          if (auto* window = parentWindow()) gtk_window_present(window);
          // An empty function is allowed and skipped.
          if (auto& onActivated = *static_cast<std::function<void()>*>(data)) onActivated();
        },
        new std::function<void()>(std::move(activated)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    GError* error = nullptr;
    if (!notify_notification_show(notification, &error)) {
      log::warn(std::string("could not show a desktop notification: ") + error->message);
      g_error_free(error);
      // A notification that was not shown will not be closed by the server, so the reference is
      // dropped here; after a successful show the "closed" handler drops it.
      g_object_unref(notification);
      return;
    }
    // Kept until the server closes it, so that its action can still arrive.
    g_signal_connect(notification, "closed",
                     G_CALLBACK(+[](NotifyNotification* shown, gpointer) { g_object_unref(shown); }),
                     nullptr);
  });
}

}  // namespace tavrel
