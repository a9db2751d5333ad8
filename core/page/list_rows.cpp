#include "core/page/list_rows.hpp"

#include <memory>

#include "core/page/page_context.hpp"

namespace tavrel {
namespace {

// The core runs on one thread: the versions of every list of every window are counted here.
std::uint64_t lastVersion = 0;

}  // namespace

void ListRows::publish(PageContext& context, json rows) {
  version_ = ++lastVersion;
  context.publishShared(slice_,
                        std::make_shared<const json>(json{{"version", version_}, {"rows", std::move(rows)}}));
}

json ListRows::shownRows(const std::vector<std::size_t>& positions) const {
  return json{{"rowsVersion", version_}, {"shown", positions}};
}

}  // namespace tavrel
