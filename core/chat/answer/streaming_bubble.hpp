#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/markdown/incremental_markdown_renderer.hpp"
#include "core/base/json_text.hpp"

namespace tavrel {

// The streaming answer as the view draws it. A block that later text can no longer change goes
// out once, in a slice of its own (the frame's prefix + its id, value {html}); each display frame
// then carries only the blocks still growing and the ids of the others, so its cost follows what
// changed rather than the length of the answer.
class StreamingBubble {
 public:
  struct Frame {
    json bubble;                // the "bubble" of "chat.live": [{id, html} | id of a settled block]
    std::string settledSlices;  // the prefix of the settled blocks' slices: "chat.block.<answer>."
    std::vector<std::pair<std::string, json>> newSlices;  // to publish, each once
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
  std::set<std::uint64_t> published_;  // ids of the blocks sent in slices of their own
  std::vector<std::string> slices_;    // their slices' names
};

}  // namespace tavrel
