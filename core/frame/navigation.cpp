#include "core/frame/navigation.hpp"

#include <array>

namespace tavrel {
namespace {

struct Item {
  std::string_view route;
  std::string_view icon;  // by its name in the icon set
  std::string_view label;
};

constexpr std::array kItems{
    Item{"/", "message-square", "New Chat"},      Item{"/feed", "newspaper", "AI Feed"},
    Item{"/sessions", "history", "History"},      Item{"/data", "database", "Data"},
    Item{"/knowledge", "book-open", "Knowledge"}, Item{"/integrations", "plug", "Integrations"},
    Item{"/reports", "file-text", "Reports"},     Item{"/settings", "settings", "Settings"},
};

constexpr std::string_view kFeedRoute = "/feed";

json badgeValue(const std::string& text) {
  return text.empty() ? json() : json(text);
}

}  // namespace

bool isNavigationItemActive(std::string_view itemRoute, std::string_view path) {
  if (itemRoute == "/") return path == "/";
  return path == itemRoute ||
         (path.starts_with(itemRoute) && path.size() > itemRoute.size() && path[itemRoute.size()] == '/');
}

std::string countBadge(int count, int cap) {
  if (count <= 0) return {};
  return count > cap ? std::to_string(cap) + "+" : std::to_string(count);
}

json navigationItems(std::string_view path, int unreadInsights) {
  json items = json::array();
  for (const auto& item : kItems)
    items.push_back(
        {{"route", item.route},
         {"label", item.label},
         {"icon", item.icon},
         {"active", isNavigationItemActive(item.route, path)},
         {"badge", item.route == kFeedRoute ? badgeValue(countBadge(unreadInsights, 99)) : json()}});
  return items;
}

json bellState(int unreadInsights) {
  return {{"label", unreadInsights > 0 ? std::to_string(unreadInsights) + " unread insights" : "AI Feed"},
          {"badge", badgeValue(countBadge(unreadInsights, 9))}};
}

}  // namespace tavrel
