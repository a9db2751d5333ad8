#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// Where the view posts the bytes of a file it hands to the core: the body of
// POST /__bridge/file?page=<pageId>&id=<requestId>&index=<i>, on the app's own scheme or the web
// host, whose tabs each number their requests themselves: the page id tells them apart.
inline constexpr std::string_view kFileUploadPath = "/__bridge/file";

struct FileUpload {
  std::uint64_t requestId;
  std::size_t index;
  std::string page;  // empty when not given
};

// The upload named by the query, or nothing when id or index is missing or not a plain decimal number.
std::optional<FileUpload> parseFileUpload(std::string_view query);

}  // namespace tavrel
