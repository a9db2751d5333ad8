#include "core/markdown/incremental_markdown_renderer.hpp"

namespace tavrel {
namespace {

// Offsets of the starts of the lines of `text` after the first: element k starts line k + 2.
// A '\r' that ends the text may still become "\r\n", so it does not end its line yet.
std::vector<std::size_t> laterLineStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      starts.push_back(i + 1);
    } else if (text[i] == '\r' && i + 1 < text.size()) {
      if (text[i + 1] == '\n') ++i;
      starts.push_back(i + 1);
    }
  }
  return starts;
}

}  // namespace

void IncrementalMarkdownRenderer::update(std::string_view answer) {
  if (!answer.starts_with(text_)) {
    restart();
  } else if (answer.size() == text_.size()) {
    return;
  }
  // A definition needs "]:"; the byte before the appended text may hold its ']'.
  auto scanFrom = text_.empty() ? 0 : text_.size() - 1;
  text_.append(answer.substr(text_.size()));
  mayDefine_ = mayDefine_ || text_.find("]:", scanFrom) != std::string::npos;
  if (mayDefine_) settledBytes_ = settledBlocks_ = 0;

  auto unsettled = std::string_view(text_).substr(settledBytes_);
  auto rendered = renderMarkdownBlocks(unsettled);
  replaceUnsettled(rendered);
  if (!mayDefine_) settle(unsettled, rendered);
}

std::string IncrementalMarkdownRenderer::html() const {
  std::string html;
  for (auto& block : blocks_) html += block.html;
  return html;
}

void IncrementalMarkdownRenderer::restart() {
  text_.clear();
  mayDefine_ = false;
  settledBytes_ = settledBlocks_ = 0;
  blocks_.clear();
}

// Blocks whose HTML did not change keep their ids.
void IncrementalMarkdownRenderer::replaceUnsettled(const std::vector<MarkdownBlock>& rendered) {
  for (std::size_t i = 0; i < rendered.size(); ++i) {
    auto at = settledBlocks_ + i;
    if (at < blocks_.size() && blocks_[at].html == rendered[i].html) continue;
    if (at >= blocks_.size()) blocks_.emplace_back();
    blocks_[at] = {nextId_++, rendered[i].html};
  }
  blocks_.resize(settledBlocks_ + rendered.size());
}

// A top-level block is settled once the parser has started a later one on a complete line:
// nothing after that line reaches back, and parsing can restart at the later block's first line.
// The line after it must be complete too, since a table is only made by its delimiter row (and
// may split the paragraph its header row ended). Blocks the parser cannot place, such as that
// split paragraph, are no place to restart.
void IncrementalMarkdownRenderer::settle(std::string_view unsettledText,
                                         const std::vector<MarkdownBlock>& rendered) {
  auto starts = laterLineStarts(unsettledText);
  for (auto j = rendered.size(); j-- > 1;) {
    auto& block = rendered[j];
    auto& before = rendered[j - 1];
    bool placed = block.firstLine >= 1 && before.lastLine >= 1 && before.lastLine < block.firstLine;
    if (!placed || starts.size() < static_cast<std::size_t>(block.firstLine) + 1) continue;
    settledBlocks_ += j;
    settledBytes_ += starts[block.firstLine - 2];
    return;
  }
}

}  // namespace tavrel
