#pragma once
#include <string>

namespace tavrel {

// Where a window's messages to its view go: the desktop shell's web view, or a web host tab's
// WebSocket. post() is called on the core thread; the implementation hops to its own thread.
class ViewChannel {
 public:
  virtual ~ViewChannel() = default;
  virtual void post(std::string message) = 0;
};

// Where the view runs, which decides the human check, notifications and the transport.
enum class HostKind { Desktop, WebHost };

}  // namespace tavrel
