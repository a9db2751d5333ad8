#pragma once
#include <string_view>

#include "core/base/json_text.hpp"
#include "core/page/route.hpp"
#include "core/platform/asio.hpp"

namespace tavrel {

// A page on screen: it publishes its own view state and takes the intents the view sends to
// it. It leaves the screen when it is destroyed.
class PageModel {
 public:
  virtual ~PageModel() = default;
  virtual void onIntent(std::string_view name, const json& args) = 0;
  // A page kept while the user is signed in is told each move onto one of its routes and off
  // its routes; the others are made for each visit.
  virtual void show(const Route&) {}
  virtual void hide() {}
  // The user signs out: what the page still writes under the session (an import saying how far
  // it got) goes out before the session ends.
  virtual Task<void> beforeSignOut() { co_return; }
  // The window gained the focus or became visible: the user is back. Both usually arrive for one
  // return, so a page that reloads on it starts no second load while one runs.
  virtual void windowReturned() {}
};

}  // namespace tavrel
