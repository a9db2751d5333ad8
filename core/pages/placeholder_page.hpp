#pragma once
#include <string>
#include <string_view>

#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"

namespace tavrel {

// A page that is not built yet: the view shows its title.
class PlaceholderPage final : public PageModel {
 public:
  PlaceholderPage(PageContext& context, std::string_view id);
  void onIntent(std::string_view, const json&) override {}
};

}  // namespace tavrel
