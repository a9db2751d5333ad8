/*
 * Turns the query of an upload request into a typed address; id and index must parse, while page
 * is optional.
 */
#include "shell/common/file_upload.hpp"

#include <charconv>

#include "shell/common/request_text.hpp"

namespace tavrel {
namespace {

// Missing or empty text, trailing characters as in "12a", a minus sign and a value too large for
// `Number` all give nothing.
template <typename Number>
std::optional<Number> decimal(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  Number value{};
  const auto* end = text->data() + text->size();
  auto [stop, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<FileUpload> parseFileUpload(std::string_view query) {
  auto id = decimal<std::uint64_t>(queryValue(query, "id"));
  auto index = decimal<std::size_t>(queryValue(query, "index"));
  if (!id || !index) return std::nullopt;
  return FileUpload{*id, *index, std::string(queryValue(query, "page").value_or(""))};
}

}  // namespace tavrel
