#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace tavrel {

// A process-wide event without payload that one part raises and others listen for (the feed
// raises "insights read", the insight watcher hears it). Runs on the core thread.
class Signal {
  using Listeners = std::map<std::uint64_t, std::function<void()>>;

 public:
  // Listening ends when the subscription goes.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&&) = default;
    Subscription& operator=(Subscription&&) = default;
    ~Subscription() {
      if (auto listeners = listeners_.lock()) listeners->erase(id_);
    }

   private:
    friend class Signal;
    Subscription(std::weak_ptr<Listeners> listeners, std::uint64_t id)
        : listeners_(std::move(listeners)), id_(id) {}
    std::weak_ptr<Listeners> listeners_;
    std::uint64_t id_ = 0;
  };

  [[nodiscard]] Subscription subscribe(std::function<void()> listener) {
    const auto id = nextId_++;
    listeners_->emplace(id, std::move(listener));
    return Subscription(listeners_, id);
  }

  void raise() {
    const auto listeners = *listeners_;  // a listener may stop listening meanwhile
    for (const auto& [id, listener] : listeners)
      if (listeners_->contains(id)) listener();
  }

 private:
  std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
  std::uint64_t nextId_ = 1;
};

}  // namespace tavrel
