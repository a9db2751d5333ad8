// A bare GTK 4 + WebKitGTK window showing a static page: the startup floor for the desktop shell.
// Prints "first-paint-ms <ms>" once painted, then idles until killed.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdlib>

#include "shell/desktop/first_paint_report.hpp"

namespace {

constexpr const char* kPage =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Bare</title></head>"
    "<body><h1>Sign in</h1><p>A static page.</p></body></html>";

void onActivate(GtkApplication* application, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  auto* window = gtk_application_window_new(application);
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 800);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  tavrel::reportFirstPaintWhenAsked(view);
  webkit_web_view_load_html(view, kPage, nullptr);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main() {
  // The report is what this program is for.
  setenv("TAVREL_REPORT_FIRST_PAINT", "1", 1);
  auto* application = gtk_application_new("org.tavrelbi.agent.BareWindow", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(onActivate), nullptr);
  char* argv[] = {const_cast<char*>("bare_window"), nullptr};
  const int status = g_application_run(G_APPLICATION(application), 1, argv);
  g_object_unref(application);
  return status;
}
