#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/tabular/profile/file_profile.hpp"

namespace tavrel {

struct SummaryOptions {
  bool temporary = false;  // the wording of a file attached only for this message
  std::string fileName;    // the temporary heading's name; the source name when empty
  std::optional<std::size_t> storedRows;
  std::string integrationId;   // no line when empty
  std::optional<bool> aiFeed;  // the AI Feed and AI Knowledge line only when given
  bool knowledge = false;
  std::string locale = "en-US";  // for the grouping of large numbers
};

// The plain-text profile of a spreadsheet that travels to the agent in place of its rows:
// heading, counts, up to 60 field lines, sample rows and the rules, cut at 8000 characters.
std::string buildAttachmentSummary(const tabular::FileProfile& profile, const SummaryOptions& options);

// Text longer than `limit` characters cut to its first `limit` characters, then a line feed and "…".
std::string capContextText(std::string text, std::size_t limit = 8000);

}  // namespace tavrel
