#include "shell/desktop/first_paint_report.hpp"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tavrel {
namespace {

// The kernel's start time of this process (field 22 of /proc/self/stat, in clock ticks since
// boot), so the figure includes loading and linking, not only main().
double processStartMs() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  // The command name (field 2) may hold spaces; the fields after it are plain numbers.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  const char* rest = line.c_str() + close + 2;
  unsigned long long startTicks = 0;
  // Fields 3..21 are skipped, field 22 is the start time.
  if (std::sscanf(rest, "%*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
                  &startTicks) != 1)
    return 0;
  return 1000.0 * static_cast<double>(startTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double bootTimeMs() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return 1000.0 * static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e6;
}

// Waits for a frame that shows text (a page that is still deciding what to show draws nothing),
// then one more: a frame callback runs before its frame is painted, the next one after.
constexpr const char* kAfterContentPainted =
    "return new Promise(done => {"
    "  const next = () => requestAnimationFrame(() => document.body && document.body.innerText.trim()"
    "      ? requestAnimationFrame(() => done(true)) : next());"
    "  next();"
    "});";

void onPainted(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (auto* value =
          webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error))
    g_object_unref(value);
  if (error) {
    std::fprintf(stderr, "first-paint: %s\n", error->message);
    g_error_free(error);
    return;
  }
  std::printf("first-paint-ms %.1f\n", bootTimeMs() - processStartMs());
  std::fflush(stdout);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(onLoadChanged), nullptr);
  webkit_web_view_call_async_javascript_function(view, kAfterContentPainted, -1, nullptr, nullptr, nullptr,
                                                 nullptr, onPainted, nullptr);
}

}  // namespace

void reportFirstPaintWhenAsked(WebKitWebView* view) {
  if (std::getenv("TAVREL_REPORT_FIRST_PAINT"))
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
}

}  // namespace tavrel
