/*
 * Summarises tabular contents as field profiles for the header positions plus a short preview of
 * the leading rows. Profiling by file name reads the contents first and then hands them to the
 * same builder, with one stop token passed to both steps. The result holds its own copies of
 * headers and cell texts, so it does not depend on the contents afterwards.
 */
#include "core/tabular/profile/file_profile.hpp"

#include <algorithm>

#include "core/base/file_names.hpp"
#include "core/base/utf8_text.hpp"

namespace tavrel::tabular {

namespace {

constexpr std::size_t kPreviewRows = 5;
constexpr std::size_t kPreviewCharacters = 60;

std::string previewText(std::string_view value) {
  const std::string_view kept = firstCharacters(value, kPreviewCharacters);
  // A shorter view means something was cut, so a value of exactly 60 characters gets no ellipsis.
  return kept.size() < value.size() ? std::string(kept) + "…" : std::string(value);
}

}  // namespace

FileProfile buildFileProfile(std::string sourceName, const TabularContents& contents,
                             const std::stop_token& stop) {
  FileProfile profile;
  profile.sourceName = std::move(sourceName);
  profile.rowCount = contents.rowCount();
  profile.headers = contents.headers();
  std::vector<std::size_t> positions(profile.headers.size());
  for (std::size_t header = 0; header < positions.size(); ++header) positions[header] = header;
  profile.fields = profileFields(contents, positions, stop);
  for (std::size_t row = 0; row < std::min(kPreviewRows, profile.rowCount); ++row) {
    auto& values = profile.preview.emplace_back();
    for (std::size_t header = 0; header < profile.headers.size(); ++header)
      values.push_back(previewText(contents.cell(row, header)));
  }
  return profile;
}

FileProfile profileFile(std::string_view fileName, std::shared_ptr<const std::string> bytes,
                        const std::stop_token& stop) {
  return buildFileProfile(stripExtension(fileName), readTabularFile(fileName, std::move(bytes), stop), stop);
}

}  // namespace tavrel::tabular
