/*
 * Opens web, mail and telephone addresses with the system's default application, after a prefix
 * check that callers can also make for themselves.
 */
#include "shell/desktop/link_opener.hpp"

#include <gio/gio.h>

#include <array>

#include "core/platform/log.hpp"

namespace tavrel {

bool isOutwardAddress(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kPrefixes{"http://", "https://", "mailto:", "tel:"};
  for (auto prefix : kPrefixes)
    if (url.size() > prefix.size() && url.starts_with(prefix)) return true;
  return false;
}

void openOutwardAddress(const std::string& url) {
  if (!isOutwardAddress(url)) {
    log::warn("refused to open " + log::redactUrl(url) + " outside the window");
    return;
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    log::warn("could not open " + log::redactUrl(url) + ": " + error->message);
    g_error_free(error);
  }
}

}  // namespace tavrel
