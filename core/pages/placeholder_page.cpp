/*
 * Publishes one state at construction, in which the id serves as title.
 */
#include "core/pages/placeholder_page.hpp"

namespace tavrel {

PlaceholderPage::PlaceholderPage(PageContext& context, std::string_view id) {
  context.publish("page." + std::string(id), json{{"title", id}});
}

}  // namespace tavrel
