#pragma once
#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/route.hpp"

namespace tavrel {

// One page the view can show. Its id names it everywhere: the route's page, the view's page
// component, the slice "page.<id>", the intents' page and the folders core/pages/<folder>/ and
// web/src/pages/<folder>/ (the id in snake case).
struct PageEntry {
  std::string_view id;
  // The page's own path, then an alias of it (or nothing). "/c/:id" belongs to the chat.
  std::array<std::string_view, 2> paths;
  bool guarded;  // behind the access guard and inside the frame
  // The sidebar's item for the page, in the registry's order; no label: not in the sidebar.
  std::string_view navigationLabel;
  std::string_view navigationIcon;  // by its name in the icon set
  // Made once the guard let the user in and kept, off the screen on the other guarded pages,
  // until the user signs out; every other page is made when shown and dropped when left.
  bool keptWhileSignedIn;
  // Makes the page's model.
  std::unique_ptr<PageModel> (*make)(const Route& route, PageContext& context);
};

// Every page, the sidebar's in their sidebar order first.
std::span<const PageEntry> pageRegistry();
// The entry of `id`, or null.
const PageEntry* findPage(std::string_view id);
// The page model of `route`; null for a page the registry does not hold.
std::unique_ptr<PageModel> makePage(const Route& route, PageContext& context);

}  // namespace tavrel
