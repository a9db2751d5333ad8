#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One top-level block of a Markdown text and its HTML. Lines count from 1 in the text rendered;
// 0 where the parser gives no place (the footnote section, a paragraph split off by a table).
struct MarkdownBlock {
  int firstLine = 0;
  int lastLine = 0;
  std::string html;
};

// GitHub Flavored Markdown (tables, strikethrough, task lists, autolinks, footnotes) as safe
// HTML, block by block: raw HTML shows as text and only allowed addresses survive.
std::vector<MarkdownBlock> renderMarkdownBlocks(std::string_view markdown);

// The HTML of all blocks of `markdown`.
std::string renderMarkdown(std::string_view markdown);

}  // namespace tavrel
