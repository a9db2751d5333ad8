/*
 * Keeps messages in shared parts of fixed size, copying a part before a change when someone else
 * still holds it. append and dropLast both find their part by dividing the running count by the
 * part size. clear leaves partsShown_ alone, so the next takeGone still names the parts it
 * removed.
 */
#include "core/chat/answer/message_slices.hpp"

#include <algorithm>

namespace tavrel {

void MessageSlices::append(json view) {
  messagesToChange(size_ / kMessagesPerPart).push_back(std::move(view));
  ++size_;
}

void MessageSlices::dropLast() {
  if (size_ == 0) return;
  --size_;
  // With size_ already lowered it is the index of the last message: at 101 messages it becomes
  // 100, so part 2 is opened, emptied and then removed.
  auto& messages = messagesToChange(size_ / kMessagesPerPart);
  messages.erase(messages.size() - 1);
  if (messages.empty()) parts_.pop_back();
}

void MessageSlices::clear() {
  parts_.clear();
  size_ = 0;
}

json MessageSlices::header() const {
  return json{{"parts", parts_.size()}};
}

std::vector<std::string> MessageSlices::takeGone() {
  std::vector<std::string> gone;
  for (auto index = parts_.size(); index < partsShown_; ++index) gone.push_back(partName(index));
  partsShown_ = parts_.size();
  return gone;
}

std::string MessageSlices::partName(std::size_t index) {
  return "chat.messages." + std::to_string(index);
}

std::vector<MessageSlices::Part> MessageSlices::parts() const {
  return {parts_.begin(), parts_.end()};
}

json& MessageSlices::messagesToChange(std::size_t index) {
  if (index == parts_.size()) {
    parts_.emplace_back(partName(index), std::make_shared<json>(json{{"first", index * kMessagesPerPart},
                                                                     {"messages", json::array()}}));
    partsShown_ = std::max(partsShown_, parts_.size());
  } else if (parts_[index].second.use_count() > 1) {
    parts_[index].second = std::make_shared<json>(*parts_[index].second);
  }
  return parts_[index].second->at("messages");
}

}  // namespace tavrel
