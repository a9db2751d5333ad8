#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/json_text.hpp"

namespace tavrel {

// The conversation's message views as the view receives them: in parts of kMessagesPerPart
// messages, each its own slice ("chat.messages.<k>": {first, messages}), which "chat.messages"
// counts ({parts}). A change rebuilds only the part it touches, and its owner publishes each part
// shared, so a new message sends one part whatever the length of the conversation. A part no one
// else holds yet (a conversation being loaded) is changed in place.
class MessageSlices {
 public:
  static constexpr std::size_t kMessagesPerPart = 50;
  using Part = std::pair<std::string, std::shared_ptr<const json>>;

  void append(json view);
  void dropLast();
  void clear();
  std::size_t size() const { return size_; }

  // The "chat.messages" value.
  json header() const;
  // Every part, by slice name, each the same value until it changes.
  std::vector<Part> parts() const;
  // The slices of parts that are gone since the last call, to retire.
  std::vector<std::string> takeGone();

 private:
  static std::string partName(std::size_t index);
  // Part `index`'s messages, to change: copied first when the part may be held elsewhere.
  json& messagesToChange(std::size_t index);

  std::vector<std::pair<std::string, std::shared_ptr<json>>> parts_;
  std::size_t size_ = 0;
  std::size_t partsShown_ = 0;  // the most parts there were since takeGone
};

}  // namespace tavrel
