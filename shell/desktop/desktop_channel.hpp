#pragma once
#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/view_channel.hpp"
#include "shell/desktop/delivery_queue.hpp"

namespace tavrel {

// The core's messages to the desktop window's view: queued on the core thread, handed to the
// GTK thread, and delivered as `window.__tavrelReceive(text)` calls, a batch per script, in the
// order of its DeliveryQueue. Messages sent before the view's bridge is up are dropped; the view's
// hello asks the core for everything again.
class DesktopChannel final : public ViewChannel {
 public:
  DesktopChannel();

  // On the GTK thread: the view messages go to from now on (null: none, when it closes).
  void attach(WebKitWebView* view);
  void post(std::string message) override;
  void postAhead(std::string message) override;

 private:
  struct Queue {
    DeliveryQueue pending;
    WebKitWebView* view = nullptr;  // GTK thread only; a reference is held while attached
  };
  void schedule();
  static void deliver(Queue& queue);

  std::shared_ptr<Queue> queue_;
};

// `window.__tavrelReceive(...)` for each message, as one script.
std::string deliveryScript(const std::vector<std::string>& messages);

}  // namespace tavrel
