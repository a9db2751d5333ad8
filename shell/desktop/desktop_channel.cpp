#include "shell/desktop/desktop_channel.hpp"

#include <iterator>

#include "core/services/json_text.hpp"
#include "shell/desktop/gtk_dispatch.hpp"

namespace tavrel {

std::string deliveryScript(const std::vector<std::string>& messages) {
  // A JSON string is a JavaScript string literal; one failing message does not stop the rest.
  std::string script =
      "(() => { const receive = window.__tavrelReceive; if (!receive) return; for (const m of [";
  for (const auto& message : messages) {
    script += json(message).dump(-1, ' ', false, json::error_handler_t::replace);
    script += ',';
  }
  script += "]) { try { receive(m); } catch (e) { console.error(e); } } })();";
  return script;
}

DesktopChannel::DesktopChannel() : queue_(std::make_shared<Queue>()) {}

void DesktopChannel::attach(WebKitWebView* view) {
  if (view) g_object_ref(view);
  if (queue_->view) g_object_unref(queue_->view);
  queue_->view = view;
}

void DesktopChannel::post(std::string message) {
  queue(&Queue::messages, std::move(message));
}

void DesktopChannel::postAhead(std::string message) {
  queue(&Queue::ahead, std::move(message));
}

void DesktopChannel::queue(std::vector<std::string> Queue::*lane, std::string message) {
  std::lock_guard lock(queue_->mutex);
  ((*queue_).*lane).push_back(std::move(message));
  if (queue_->scheduled) return;
  queue_->scheduled = true;
  invokeOnGtk([queue = queue_] { deliver(*queue); });
}

void DesktopChannel::deliver(Queue& queue) {
  std::vector<std::string> messages;
  {
    std::lock_guard lock(queue.mutex);
    messages.swap(queue.ahead);
    messages.insert(messages.end(), std::make_move_iterator(queue.messages.begin()),
                    std::make_move_iterator(queue.messages.end()));
    queue.messages.clear();
    queue.scheduled = false;
  }
  if (!queue.view || messages.empty()) return;
  const auto script = deliveryScript(messages);
  webkit_web_view_evaluate_javascript(queue.view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      "tavrel://localhost/__bridge/receive.js", nullptr, nullptr, nullptr);
}

}  // namespace tavrel
