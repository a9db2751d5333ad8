#pragma once
#include <string>

namespace tavrel {

// Where a window's messages to its view go: the desktop shell's web view, or a web host tab's
// WebSocket. post() is called on the core thread; the implementation hops to its own thread.
class ViewChannel {
 public:
  virtual ~ViewChannel() = default;
  // In order with every other message posted so.
  virtual void post(std::string message) = 0;
  // A message the core waits on an answer to (a request, a fetch's cancel): it goes out before
  // the messages post() queued and that have not left yet, so it never waits behind a large view
  // state; in order with the others posted so.
  virtual void postAhead(std::string message) { post(std::move(message)); }
};

// Where the view runs, which decides the human check, notifications and the transport.
enum class HostKind { Desktop, WebHost };

}  // namespace tavrel
