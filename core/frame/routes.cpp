/*
 * Resolves a path by exact match in a fixed table, then as a conversation address, and otherwise
 * as the chat page at "/". The sign-in functions carry the guarded path through `next`, which is
 * resolved again on return before it is followed.
 */
#include "core/frame/routes.hpp"

#include <array>

#include "core/services/url_encoding.hpp"

namespace tavrel {
namespace {

struct Entry {
  std::string_view path;
  std::string_view page;
  bool guarded;
};

constexpr std::array kTable{
    Entry{"/auth", "signIn", false},
    Entry{"/register", "registration", false},
    Entry{"/onboarding", "onboarding", false},
    Entry{"/", "chat", true},
    Entry{"/ask", "chat", true},
    Entry{"/feed", "insights", true},
    Entry{"/ai-feed", "insights", true},
    Entry{"/sessions", "sessions", true},
    Entry{"/data", "dataSources", true},
    Entry{"/integrations", "integrations", true},
    Entry{"/knowledge", "knowledge", true},
    Entry{"/reports", "reports", true},
    Entry{"/settings", "settings", true},
};

}  // namespace

Route resolveRoute(std::string_view path, std::map<std::string, std::string> query) {
  // A trailing slash names the same page.
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // Two paths may share a page, and the route keeps the path that was asked for.
  for (const auto& entry : kTable)
    if (entry.path == path)
      return Route{std::string(path), std::move(query), std::string(entry.page), entry.guarded, std::nullopt};
  constexpr std::string_view conversationPrefix = "/c/";
  // The id must be one non-empty segment: "/c/abc" gives "abc", while "/c/a/b" falls through to
  // "/".
  if (path.starts_with(conversationPrefix) && path.size() > conversationPrefix.size() &&
      path.substr(conversationPrefix.size()).find('/') == std::string_view::npos) {
    return Route{std::string(path), std::move(query), "chat", true,
                 std::string(path.substr(conversationPrefix.size()))};
  }
  return Route{"/", {}, "chat", true, std::nullopt};
}

std::string signInPathFor(const Route& asked) {
  return asked.path == "/" ? "/auth" : "/auth?next=" + percentEncode(asked.path);
}

std::string returnPathOf(const Route& signIn) {
  auto next = signIn.query.find("next");
  if (next == signIn.query.end()) return "/";
  auto route = resolveRoute(next->second);
  // Comparing with the input rejects whatever resolveRoute altered: an unknown path became "/",
  // and "/feed/" became "/feed". "/auth" matches but is not guarded, so signing in cannot lead
  // back to itself.
  return route.guarded && route.path == next->second ? route.path : "/";
}

}  // namespace tavrel
