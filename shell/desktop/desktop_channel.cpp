/*
 * Moves core messages to the GTK thread and turns each batch into one script for the view. post
 * and postAhead queue a message and, when the queue says so, schedule deliver, which empties the
 * queue and evaluates the script.
 */
#include "shell/desktop/desktop_channel.hpp"

#include "core/base/json_text.hpp"
#include "shell/desktop/gtk_dispatch.hpp"

namespace tavrel {

std::string deliveryScript(const std::vector<std::string>& messages) {
  // A JSON string is a JavaScript string literal; one failing message does not stop the rest.
  std::string script =
      "(() => { const receive = window.__tavrelReceive; if (!receive) return; for (const m of [";
  for (const auto& message : messages) {
    // For the messages a and b the list reads ["a","b",] and JavaScript ignores the last comma.
    // Invalid UTF-8 is replaced instead of throwing.
    script += json(message).dump(-1, ' ', false, json::error_handler_t::replace);
    script += ',';
  }
  script += "]) { try { receive(m); } catch (e) { console.error(e); } } })();";
  return script;
}

DesktopChannel::DesktopChannel() : queue_(std::make_shared<Queue>()) {}

void DesktopChannel::attach(WebKitWebView* view) {
  // The new reference is taken first, so attaching the same view again cannot free it.
  if (view) g_object_ref(view);
  if (queue_->view) g_object_unref(queue_->view);
  queue_->view = view;
}

void DesktopChannel::post(std::string message) {
  if (queue_->pending.post(std::move(message))) schedule();
}

void DesktopChannel::postAhead(std::string message) {
  if (queue_->pending.postAhead(std::move(message))) schedule();
}

void DesktopChannel::schedule() {
  // The closure shares the queue, so it may run after the channel is gone.
  invokeOnGtk([queue = queue_] { deliver(*queue); });
}

void DesktopChannel::deliver(Queue& queue) {
  const auto messages = queue.pending.take();
  if (!queue.view || messages.empty()) return;
  const auto script = deliveryScript(messages);
  webkit_web_view_evaluate_javascript(queue.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      "tavrel://localhost/__bridge/receive.js", nullptr, nullptr, nullptr);
}

}  // namespace tavrel
