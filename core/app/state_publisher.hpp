#pragma once
#include <map>
#include <memory>
#include <string>

#include "core/app/view_channel.hpp"
#include "core/base/json_text.hpp"

namespace tavrel {

// Publishes the view state in slices, paced by the view's paint: a slice is sent only when it
// changed, at most one message per slice is in flight, and the view's "ack" (after its next
// animation frame) releases the newest value published meanwhile.
class StatePublisher {
 public:
  explicit StatePublisher(ViewChannel& channel) : channel_(channel) {}

  void publish(const std::string& slice, json value);
  // A value its owner keeps and replaces whole when it changes: it is compared by identity,
  // never by content, so a large slice that did not change costs nothing to publish.
  void publishShared(const std::string& slice, std::shared_ptr<const json> value);
  void ack(const std::string& slice);
  // The slice is no longer drawn: the view is told so (null) and the slice is forgotten.
  void retire(const std::string& slice);
  // The view reconnected or reloaded: it has nothing, so everything is sent again.
  void resend();
  // The last value published for `slice` (null when none).
  const json& current(const std::string& slice) const;

 private:
  struct Slice {
    std::shared_ptr<const json> latest;
    bool inFlight = false;
    bool dirty = false;  // latest differs from what the view has
  };
  void replace(const std::string& name, Slice& slice, std::shared_ptr<const json> value);
  void send(const std::string& name, Slice& slice);

  ViewChannel& channel_;
  std::map<std::string, Slice> slices_;
};

}  // namespace tavrel
