#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/json_text.hpp"

namespace tavrel {

class PageContext;

// A long list's rows, published as a slice of their own beside the page's ("<page>.rows":
// {version, rows}) and only when they change, so that a filter's keystroke sends only which rows
// it shows. The page's slice names them by their positions in these rows, with the version of
// the rows it indexes (`shownRows`): the view pairs positions only with the rows they index.
class ListRows {
 public:
  explicit ListRows(std::string slice) : slice_(std::move(slice)) {}

  // The rows changed: they go out whole under a new version, unique in the process, so that no
  // rows of an earlier visit of the page pass for these.
  void publish(PageContext& context, json rows);

  // The page slice's members for the rows at `positions`: {"rowsVersion", "shown"}.
  json shownRows(const std::vector<std::size_t>& positions) const;

 private:
  std::string slice_;
  std::uint64_t version_ = 0;
};

}  // namespace tavrel
