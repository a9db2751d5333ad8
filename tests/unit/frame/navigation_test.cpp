/*
 * Checks the navigation list, the rule that marks an item as active, and the unread counts on the
 * sidebar and the bell. The functions get the path and the count as arguments and are compared by
 * their results, so no test depends on another.
 */
#include "core/frame/navigation.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(Navigation, ItemsInOrderAndTheActiveRule) {
  std::vector<std::string> labels;
  for (const auto& item : navigationItems("/", 0)) labels.push_back(item["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{"New Chat", "AI Feed", "History", "Data", "Knowledge",
                                              "Integrations", "Reports", "Settings"}));
  struct Case {
    const char* item;
    const char* path;
    bool active;
  };
  // The root item is active on "/" alone, since every path begins with it. "/feed" also covers
  // paths below it, but the match must end at a slash, which leaves out "/feedback".
  for (auto [item, path, active] : std::initializer_list<Case>{{"/", "/", true},
                                                               {"/", "/feed", false},
                                                               {"/", "/c/abc", false},
                                                               {"/feed", "/feed", true},
                                                               {"/feed", "/feed/x", true},
                                                               {"/feed", "/feedback", false},
                                                               {"/feed", "/ai-feed", false}})
    EXPECT_EQ(isNavigationItemActive(item, path), active) << item << " on " << path;
}

TEST(Navigation, UnreadBadges) {
  struct Case {
    int unread;
    json sidebar;
    json header;
    const char* label;
  };
  // The two badges have different limits: 10 shows as "10" in the sidebar but "9+" on the bell,
  // and 100 as "99+" and "9+". The label keeps the exact count.
  for (const auto& [unread, sidebar, header, label] : std::initializer_list<Case>{
           {0, nullptr, nullptr, "AI Feed"},
           {3, "3", "3", "3 unread insights"},
           {10, "10", "9+", "10 unread insights"},
           {100, "99+", "9+", "100 unread insights"},
       }) {
    const auto items = navigationItems("/", unread);
    EXPECT_EQ(items[1]["badge"], sidebar) << unread;
    // New Chat carries no badge, whatever the count.
    EXPECT_EQ(items[0]["badge"], nullptr);
    EXPECT_EQ(bellState(unread), (json{{"label", label}, {"badge", header}})) << unread;
  }
}

}  // namespace
}  // namespace tavrel
