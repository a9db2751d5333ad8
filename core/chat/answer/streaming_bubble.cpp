#include "core/chat/answer/streaming_bubble.hpp"

namespace tavrel {

StreamingBubble::Frame StreamingBubble::update(std::string_view answer) {
  renderer_.update(answer);
  Frame frame{json::array(), prefix(), {}};
  const auto& blocks = renderer_.blocks();
  const std::size_t settled = renderer_.settledCount();
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const auto& block = blocks[i];
    if (i >= settled) {
      frame.bubble.push_back({{"id", block.id}, {"html", block.html}});
      continue;
    }
    if (published_.insert(block.id).second) {
      auto slice = frame.settledSlices + std::to_string(block.id);
      slices_.push_back(slice);
      frame.newSlices.emplace_back(std::move(slice), json{{"html", block.html}});
    }
    frame.bubble.push_back(block.id);
  }
  return frame;
}

std::vector<std::string> StreamingBubble::reset() {
  renderer_ = IncrementalMarkdownRenderer();
  ++answer_;
  published_.clear();
  return std::exchange(slices_, {});
}

std::string StreamingBubble::prefix() const {
  return "chat.block." + std::to_string(answer_) + ".";
}

}  // namespace tavrel
