#pragma once
#include <string_view>

#include "core/services/json_text.hpp"

namespace tavrel {

// A page on screen: it publishes its own view state and takes the intents the view sends to
// it. It leaves the screen when it is destroyed.
class PageModel {
 public:
  virtual ~PageModel() = default;
  virtual void onIntent(std::string_view name, const json& args) = 0;
};

}  // namespace tavrel
