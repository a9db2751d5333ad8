/*
 * Numbers the core's requests and matches the view's replies to the coroutines waiting in ask.
 * Each wait has its own queue in a shared block: onReply pushes a value or closes the queue with
 * an error, and failAll closes them all. send alone registers no wait, so a direct caller matches
 * the id itself.
 */
#include "core/app/view_requests.hpp"

namespace tavrel {

ViewRequests::~ViewRequests() {
  failAll("The window was closed");
  shared_->channel = nullptr;
}

std::uint64_t ViewRequests::send(const std::string& kind, json args) {
  const auto id = shared_->nextId++;
  if (shared_->channel)
    shared_->channel->postAhead(
        toJsonText(json{{"type", "request"}, {"id", id}, {"kind", kind}, {"args", std::move(args)}}));
  return id;
}

Task<json> ViewRequests::ask(std::string kind, json args) {
  auto shared = shared_;  // outlives this object while the reply is awaited
  auto pending = std::make_shared<Pending>(co_await asio::this_coro::executor);
  const auto id = send(kind, std::move(args));
  shared->pending.emplace(id, pending);
  std::optional<json> answer;
  std::exception_ptr failure;
  try {
    answer = co_await pending->answer.pop();
  } catch (...) {
    failure = std::current_exception();
  }
  // Erased on success and failure alike, which is why onReply and failAll leave the entry in
  // place.
  shared->pending.erase(id);
  if (failure) std::rethrow_exception(failure);
  if (!answer) throw ViewRequestError("The view did not answer");
  co_return std::move(*answer);
}

void ViewRequests::onReply(const json& message) {
  auto idField = message.find("id");
  if (idField == message.end() || !idField->is_number_unsigned()) return;
  auto it = shared_->pending.find(idField->get<std::uint64_t>());
  if (it == shared_->pending.end()) return;
  auto& queue = it->second->answer;
  // A reply with neither an error nor a value answers with JSON null.
  if (auto error = stringField(message, "error"))
    queue.close(std::make_exception_ptr(ViewRequestError(*error)));
  else
    queue.push(message.value("value", json()));
}

void ViewRequests::failAll(const std::string& reason) {
  for (auto& [id, pending] : shared_->pending)
    pending->answer.close(std::make_exception_ptr(ViewRequestError(reason)));
}

}  // namespace tavrel
