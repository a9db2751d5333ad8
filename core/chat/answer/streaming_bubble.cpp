#include "core/chat/answer/streaming_bubble.hpp"

#include <algorithm>

namespace tavrel {

StreamingBubble::Frame StreamingBubble::update(std::string_view answer) {
  renderer_.update(answer);
  const auto& blocks = renderer_.blocks();
  Frame frame{json::array(), renderer_.settledCount(), prefix(), {}};
  // Settled blocks stay until the text stops extending what was rendered: only those settled
  // since the last frame are looked at, and sent when their slice holds another block.
  confirmed_ = std::min(confirmed_, frame.settled);
  if (sentIds_.size() < frame.settled) sentIds_.resize(frame.settled);
  for (auto at = confirmed_; at < frame.settled; ++at) {
    if (sentIds_[at] == blocks[at].id) continue;
    sentIds_[at] = blocks[at].id;
    frame.newSlices.emplace_back(frame.settledSlices + std::to_string(at), json{{"html", blocks[at].html}});
  }
  confirmed_ = frame.settled;
  for (auto at = frame.settled; at < blocks.size(); ++at)
    frame.bubble.push_back({{"id", blocks[at].id}, {"html", blocks[at].html}});
  return frame;
}

std::vector<std::string> StreamingBubble::reset() {
  std::vector<std::string> slices;
  for (std::size_t at = 0; at < sentIds_.size(); ++at)
    if (sentIds_[at] != 0) slices.push_back(prefix() + std::to_string(at));
  renderer_ = IncrementalMarkdownRenderer();
  ++answer_;
  sentIds_.clear();
  confirmed_ = 0;
  return slices;
}

std::string StreamingBubble::prefix() const {
  return "chat.block." + std::to_string(answer_) + ".";
}

}  // namespace tavrel
