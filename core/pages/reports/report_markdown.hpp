#pragma once
#include <string>
#include <string_view>

#include "core/base/json_text.hpp"

namespace tavrel {

inline constexpr std::size_t kReportTableRowLimit = 100;
inline constexpr std::size_t kReportListItemLimit = 20;

// The Markdown of a saved report's content: a ReportContent object, or a text holding one as JSON,
// or a text that is already Markdown (returned unchanged). `title` and `period` stand in for the
// content's own when it has none.
std::string renderReportMarkdown(const json& content, std::string_view title, std::string_view period);

// The export file name: the title lower-cased, every run of characters other than a-z and 0-9
// made one "-", without a "-" at either end ("report" when nothing is left), then ".md".
std::string reportFileName(std::string_view title);

// The card's preview: the content without the characters # * ` > | -, its white space runs made
// one blank, cut to 220 characters.
std::string reportPreview(std::string_view content);

}  // namespace tavrel
