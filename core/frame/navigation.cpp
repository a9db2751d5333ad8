/*
 * Builds the JSON for the navigation items and the bell from the page registry, the current path
 * and the unread count.
 */
#include "core/frame/navigation.hpp"

#include "core/pages/page_registry.hpp"

namespace tavrel {
namespace {

json badgeValue(const std::string& text) {
  // No badge is sent as JSON null rather than as an empty string.
  return text.empty() ? json() : json(text);
}

}  // namespace

bool isNavigationItemActive(std::string_view itemRoute, std::string_view path) {
  if (itemRoute == "/") return path == "/";
  // The character after the prefix must be '/': "/feed" is active on "/feed/x" but not on
  // "/feedback".
  return path == itemRoute ||
         (path.starts_with(itemRoute) && path.size() > itemRoute.size() && path[itemRoute.size()] == '/');
}

std::string countBadge(int count, int cap) {
  if (count <= 0) return {};
  return count > cap ? std::to_string(cap) + "+" : std::to_string(count);
}

json navigationItems(std::string_view path, int unreadInsights) {
  json items = json::array();
  for (const auto& page : pageRegistry()) {
    if (page.navigationLabel.empty()) continue;
    // An item links to its page's first path and is matched against that one alone.
    const auto route = page.paths[0];
    items.push_back({{"route", route},
                     {"label", page.navigationLabel},
                     {"icon", page.navigationIcon},
                     {"active", isNavigationItemActive(route, path)},
                     // The feed's item counts the unread insights.
                     {"badge", page.id == "insights" ? badgeValue(countBadge(unreadInsights, 99)) : json()}});
  }
  return items;
}

json bellState(int unreadInsights) {
  // The label keeps the full number while the badge is capped: 12 gives "12 unread insights" and
  // "9+".
  return {{"label", unreadInsights > 0 ? std::to_string(unreadInsights) + " unread insights" : "AI Feed"},
          {"badge", badgeValue(countBadge(unreadInsights, 9))}};
}

}  // namespace tavrel
