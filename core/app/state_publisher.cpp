/*
 * Keeps the newest value of each slice and decides when it goes to the view. publish and
 * publishShared differ only in how they detect a change; both end in replace, which sends at once
 * or leaves the slice dirty until ack. If A, B and C are published before the first ack, A goes
 * out, C replaces B, and the ack sends C.
 */
#include "core/app/state_publisher.hpp"

namespace tavrel {

void StatePublisher::publish(const std::string& name, json value) {
  auto [it, created] = slices_.try_emplace(name);
  Slice& slice = it->second;
  // A slice just created has a null latest, so the created test must come before the dereference.
  if (!created && *slice.latest == value) return;
  replace(name, slice, std::make_shared<const json>(std::move(value)));
}

void StatePublisher::publishShared(const std::string& name, std::shared_ptr<const json> value) {
  auto [it, created] = slices_.try_emplace(name);
  Slice& slice = it->second;
  if (!created && slice.latest == value) return;
  replace(name, slice, std::move(value));
}

void StatePublisher::replace(const std::string& name, Slice& slice, std::shared_ptr<const json> value) {
  slice.latest = std::move(value);
  slice.dirty = true;
  if (!slice.inFlight) send(name, slice);
}

void StatePublisher::ack(const std::string& name) {
  auto it = slices_.find(name);
  if (it == slices_.end()) return;
  it->second.inFlight = false;
  if (it->second.dirty) send(name, it->second);
}

void StatePublisher::retire(const std::string& name) {
  auto it = slices_.find(name);
  if (it == slices_.end()) return;
  // The null may overtake nothing: it goes after any value still in flight, and the ack that
  // value earns finds no slice any more.
  slices_.erase(it);
  channel_.post(toJsonText(json{{"type", "state"}, {"slice", name}, {"value", nullptr}}));
}

void StatePublisher::resend() {
  for (auto& [name, slice] : slices_) {
    // The ack owed for a message the old page took will not come; left set, the mark would hold
    // back later values.
    slice.inFlight = false;
    send(name, slice);
  }
}

const json& StatePublisher::current(const std::string& name) const {
  static const json none;
  auto it = slices_.find(name);
  return it == slices_.end() ? none : *it->second.latest;
}

void StatePublisher::send(const std::string& name, Slice& slice) {
  slice.inFlight = true;
  slice.dirty = false;
  channel_.post(toJsonText(json{{"type", "state"}, {"slice", name}, {"value", *slice.latest}}));
}

}  // namespace tavrel
