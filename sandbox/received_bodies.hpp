#pragma once
// The last request body the agent's routes received on each path, as sent, so that tests can
// check what a client put into it and in which order. Kept in memory only.
#include <map>
#include <optional>
#include <string>

namespace tavrel::sandbox {

class ReceivedBodies {
 public:
  void record(const std::string& path, std::string body) { bodies_[path] = std::move(body); }
  std::optional<std::string> last(const std::string& path) const {
    const auto it = bodies_.find(path);
    return it == bodies_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  void clear() { bodies_.clear(); }

 private:
  std::map<std::string, std::string> bodies_;
};

}  // namespace tavrel::sandbox
