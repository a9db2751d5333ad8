/*
 * Carries HTTP requests over the view's message channel and rebuilds the streamed answers. send
 * posts the request and waits on the exchange's head queue, onMessage fills the queues by request
 * id, and the Body given to the caller drains the chunks. The exchanges sit in a shared block that
 * waiting sends and bodies hold too. An exchange leaves the map when its answer ends, fails or is
 * cancelled, and later messages with its id are dropped.
 */
#include "core/app/view_fetch.hpp"

#include "core/platform/base64.hpp"

namespace tavrel {

struct ViewFetch::Exchange {
  explicit Exchange(const asio::any_io_executor& executor) : head(executor), chunks(executor) {}
  AsyncQueue<HttpResponse> head;
  AsyncQueue<std::string> chunks;
};

void ViewFetch::Shared::cancel(std::uint64_t id) {
  if (channel) channel->postAhead(toJsonText(json{{"type", "fetchCancel"}, {"id", id}}));
  exchanges.erase(id);
}

class ViewFetch::Body final : public HttpBody {
 public:
  Body(std::shared_ptr<Shared> shared, std::uint64_t id, std::shared_ptr<Exchange> exchange)
      : shared_(std::move(shared)), id_(id), exchange_(std::move(exchange)) {}

  Task<std::optional<std::string>> read() override {
    try {
      co_return co_await exchange_->chunks.pop();
    } catch (const boost::system::system_error&) {
      // The wait itself was cancelled: the view is told to stop before the error goes to the
      // reader.
      cancel();
    }
    throw HttpError(HttpError::Kind::Cancelled, std::string(kRequestCancelled));
  }

  void cancel() override {
    // A body whose chunks already ended or failed has nothing left to stop, so no fetchCancel is
    // posted for it.
    if (exchange_->chunks.closed()) return;
    exchange_->chunks.close(
        std::make_exception_ptr(HttpError(HttpError::Kind::Cancelled, std::string(kRequestCancelled))));
    shared_->cancel(id_);
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::uint64_t id_;
  std::shared_ptr<Exchange> exchange_;
};

Task<HttpResponse> ViewFetch::send(HttpRequest request) {
  json headers = json::array();
  for (const auto& header : request.headers) headers.push_back(json::array({header.name, header.value}));
  json args{{"url", request.url}, {"method", request.method}, {"headers", std::move(headers)}};
  if (request.body) args["body"] = *request.body;
  if (!request.credentials.empty()) args["credentials"] = request.credentials;

  auto shared = shared_;  // outlives this object while the answer is awaited
  auto exchange = std::make_shared<Exchange>(co_await asio::this_coro::executor);
  const auto id = requests_.send("fetch", std::move(args));
  // No wait stands between the send and this line, so on the core thread an answer cannot be
  // handled before its exchange is registered.
  shared->exchanges.emplace(id, exchange);
  std::optional<HttpResponse> head;
  bool cancelled = false;
  try {
    head = co_await exchange->head.pop();
  } catch (const boost::system::system_error&) {
    cancelled = true;
  }
  if (cancelled) {
    shared->cancel(id);
    throw HttpError(HttpError::Kind::Cancelled, std::string(kRequestCancelled));
  }
  if (!head) throw HttpError(HttpError::Kind::Network, "Failed to fetch");
  const int status = head->status;
  // These statuses carry no body. For a 204 the exchange is dropped here, the response gets no
  // Body, and a fetchEnd that follows finds no entry and is ignored.
  if (status == 101 || status == 103 || status == 204 || status == 205 || status == 304) {
    shared->exchanges.erase(id);
  } else {
    head->body = std::make_shared<Body>(shared, id, exchange);
  }
  co_return std::move(*head);
}

void ViewFetch::onMessage(const json& message) {
  auto idField = message.find("id");
  if (idField == message.end() || !idField->is_number_unsigned()) return;
  const auto id = idField->get<std::uint64_t>();
  auto it = shared_->exchanges.find(id);
  if (it == shared_->exchanges.end()) return;
  // Held by a pointer of its own, because some branches below erase the map's entry.
  auto exchange = it->second;
  const auto type = stringField(message, "type").value_or("");
  if (type == "fetchHead") {
    HttpResponse head;
    head.status = message.value("status", 0);
    head.statusText = stringField(message, "statusText").value_or("");
    head.url = stringField(message, "url").value_or("");
    if (auto headers = message.find("headers"); headers != message.end() && headers->is_array())
      for (const auto& pair : *headers)
        if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
          head.headers.push_back({pair[0].get<std::string>(), pair[1].get<std::string>()});
    exchange->head.push(std::move(head));
  } else if (type == "fetchChunk") {
    auto bytes = base64Decode(stringField(message, "base64").value_or(""));
    // A chunk that does not decode ends the body with an error; skipping it would hand the reader
    // data with a hole.
    if (bytes) {
      exchange->chunks.push(std::move(*bytes));
    } else {
      exchange->chunks.close(
          std::make_exception_ptr(HttpError(HttpError::Kind::Network, "The view sent a broken chunk")));
      shared_->exchanges.erase(id);
    }
  } else if (type == "fetchEnd") {
    exchange->chunks.close();
    shared_->exchanges.erase(id);
  } else if (type == "fetchError") {
    auto failure = std::make_exception_ptr(
        HttpError(HttpError::Kind::Network, stringField(message, "message").value_or("Failed to fetch")));
    // Either queue may be the one waited on: head until the response came, chunks after that.
    exchange->head.close(failure);
    exchange->chunks.close(failure);
    shared_->exchanges.erase(id);
  }
}

void ViewFetch::failAll(const std::string& reason) {
  auto failure = std::make_exception_ptr(HttpError(HttpError::Kind::Network, reason));
  for (auto& [id, exchange] : shared_->exchanges) {
    exchange->head.close(failure);
    exchange->chunks.close(failure);
  }
  shared_->exchanges.clear();
}

ViewFetch::~ViewFetch() {
  failAll("The window was closed");
  // Bodies that outlive the window still hold the shared block; with a null channel their cancel
  // posts nothing.
  shared_->channel = nullptr;
}

}  // namespace tavrel
