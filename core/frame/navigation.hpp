#pragma once
#include <string>
#include <string_view>

#include "core/base/json_text.hpp"

namespace tavrel {

// Whether the navigation item of `itemRoute` is active on `path`: "/" only on itself, the others
// also on the routes below them.
bool isNavigationItemActive(std::string_view itemRoute, std::string_view path);
// The badge text of a count: nothing at 0 or less, "<cap>+" above `cap`.
std::string countBadge(int count, int cap);
// The navigation items in order, each {route, label, icon, active, badge}; the "AI Feed" item
// carries the unread insights.
json navigationItems(std::string_view path, int unreadInsights);
// The narrow header's bell: {label, badge}.
json bellState(int unreadInsights);

}  // namespace tavrel
