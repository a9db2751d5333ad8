/*
 * Cuts request text into pieces without copying: the results are views into the caller's string,
 * which must outlive them. Query lookup is a list search with "&" as the separator.
 */
#include "shell/common/request_text.hpp"

namespace tavrel {

RequestTarget splitTarget(std::string_view target) {
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) return {target, {}};
  return {target.substr(0, mark), target.substr(mark + 1)};
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<std::string_view> firstItem(std::string_view list, char separator,
                                          const std::function<bool(std::string_view)>& matches) {
  for (;;) {
    const auto end = list.find(separator);
    const auto item = trimmed(list.substr(0, end));
    if (matches(item)) return item;
    // The last item has been tried by now; an empty list still tests one empty item.
    if (end == std::string_view::npos) return std::nullopt;
    list.remove_prefix(end + 1);
  }
}

std::optional<std::string_view> queryValue(std::string_view query, std::string_view name) {
  // Compares the whole name, so "id" does not match "idx=1".
  auto parameter =
      firstItem(query, '&', [name](std::string_view item) { return item.substr(0, item.find('=')) == name; });
  if (!parameter) return std::nullopt;
  const auto equals = parameter->find('=');
  // Without "=" the parameter is present but empty; "a=b=c" gives "b=c".
  return equals == std::string_view::npos ? std::string_view{} : parameter->substr(equals + 1);
}

}  // namespace tavrel
