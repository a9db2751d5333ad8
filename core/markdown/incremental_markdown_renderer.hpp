#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/markdown/markdown_html.hpp"

namespace tavrel {

// A rendered top-level block of the streaming answer. A block keeps its id for as long as its
// HTML stays the same, so the view patches only blocks with new ids.
struct RenderedBlock {
  std::uint64_t id = 0;
  std::string html;
};

// Renders the growing answer once per display frame, re-parsing only its trailing blocks: the
// leading blocks that later text can no longer change keep their HTML. The result always equals
// renderMarkdown(answer).
class IncrementalMarkdownRenderer {
 public:
  // `answer` is the whole answer so far; when it does not extend the previous one, everything
  // is rendered anew.
  void update(std::string_view answer);
  const std::vector<RenderedBlock>& blocks() const { return blocks_; }
  // How many leading blocks later text can no longer change; they keep their ids until the
  // answer stops extending the text rendered so far.
  std::size_t settledCount() const { return settledBlocks_; }
  std::string html() const;

 private:
  void restart();
  void replaceUnsettled(const std::vector<MarkdownBlock>& rendered);
  void settle(std::string_view unsettledText, const std::vector<MarkdownBlock>& rendered);

  std::string text_;
  // A link reference or footnote definition changes blocks before it: once one may be present
  // the whole answer is rendered each time.
  bool mayDefine_ = false;
  std::size_t settledBytes_ = 0;
  std::size_t settledBlocks_ = 0;
  std::vector<RenderedBlock> blocks_;
  std::uint64_t nextId_ = 1;
};

}  // namespace tavrel
