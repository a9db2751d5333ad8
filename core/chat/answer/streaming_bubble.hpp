#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/json_text.hpp"
#include "core/markdown/incremental_markdown_renderer.hpp"

namespace tavrel {

// The streaming answer as the view draws it. A block that later text can no longer change goes
// out once, in a slice of its own (the frame's prefix + its position, value {html}); each display
// frame then carries only the blocks still growing and how many settled blocks come before them,
// so its cost follows what changed rather than the length of the answer.
class StreamingBubble {
 public:
  struct Frame {
    json bubble;                // the "bubble" of "chat.live": the blocks still growing, [{id, html}]
    std::size_t settled = 0;    // the blocks before them, each in the slice settledSlices + position
    std::string settledSlices;  // "chat.block.<answer>."
    std::vector<std::pair<std::string, json>> newSlices;  // to publish: settled or changed since
  };

  // The bubble for the whole answer so far.
  Frame update(std::string_view answer);
  // The answer ended or was dropped: returns the slices its blocks went out in, to retire; the
  // next answer's slices have other names.
  std::vector<std::string> reset();

 private:
  std::string prefix() const;

  IncrementalMarkdownRenderer renderer_;
  std::uint64_t answer_ = 1;
  std::vector<std::uint64_t> sentIds_;  // by position, the id of the block its slice holds
  std::size_t confirmed_ = 0;           // leading positions known to hold the settled blocks
};

}  // namespace tavrel
