#pragma once
#include <string_view>

#include "core/base/json_text.hpp"
#include "core/page/route.hpp"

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
};

}  // namespace tavrel
