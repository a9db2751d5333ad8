#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// A route of the address fragment, resolved against the route table.
struct Route {
  std::string path = "/";                     // as shown, e.g. "/c/abc"
  std::map<std::string, std::string> query;   // e.g. {"q": "…"}
  std::string page = "chat";                  // the view's page name ("signIn", "chat", "insights" …)
  bool guarded = true;                        // behind the access guard and inside the frame
  std::optional<std::string> conversationId;  // for "/c/:id"
};

// The route for `path`; any path not in the table is replaced by "/".
Route resolveRoute(std::string_view path, std::map<std::string, std::string> query = {});

// Where a guest who asked for the guarded route `asked` signs in: "/auth", carrying the address
// asked for (as `next`) unless that is "/".
std::string signInPathFor(const Route& asked);

// Where the sign-in route `signIn` leads once the user is in: its `next` when that names a
// guarded page exactly, else "/".
std::string returnPathOf(const Route& signIn);

}  // namespace tavrel
