/*
 * Turns addresses into routes and carries a guest through sign-in and back. The asked path travels
 * percent-encoded as `next`, and on return it is resolved again before it is followed.
 */
#include "core/pages/routes.hpp"

#include "core/pages/page_registry.hpp"
#include "core/services/url_encoding.hpp"

namespace tavrel {

Route resolveRoute(std::string_view path, std::map<std::string, std::string> query) {
  // A trailing slash names the same page.
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  for (const auto& entry : pageRegistry())
    for (const auto own : entry.paths)
      if (!own.empty() && own == path)
        return Route{std::string(path), std::move(query), std::string(entry.id), entry.guarded, std::nullopt};
  constexpr std::string_view conversationPrefix = "/c/";
  // Exactly one non-empty segment may follow the prefix: "/c/42" opens conversation "42", while
  // "/c/42/x" falls through to "/".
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
  // Comparing with the raw text refuses whatever resolveRoute replaced or trimmed: "/reports/"
  // resolves without its slash, differs, and leads to "/".
  return route.guarded && route.path == next->second ? route.path : "/";
}

}  // namespace tavrel
