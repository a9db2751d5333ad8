#pragma once
#include <map>
#include <optional>
#include <string>

namespace tavrel {

// A route of the address fragment, resolved against the route table.
struct Route {
  std::string path = "/";                     // as shown, e.g. "/c/abc"
  std::map<std::string, std::string> query;   // e.g. {"q": "…"}
  std::string page = "chat";                  // the view's page name (an id of the page registry)
  bool guarded = true;                        // behind the access guard and inside the frame
  std::optional<std::string> conversationId;  // for "/c/:id"
};

}  // namespace tavrel
