#include "core/services/routed_fetch.hpp"

#include <boost/asio/this_coro.hpp>

#include "core/platform/log.hpp"
#include "core/services/request_timeouts.hpp"

namespace tavrel {

Task<HttpResponse> UnreachableTransport::send(HttpRequest) {
  throw HttpError(HttpError::Kind::Network, "Failed to fetch");
  co_return HttpResponse{};
}

Task<HttpResponse> RoutedFetch::fetch(HttpRequest request) {
  const auto timeouts = request.timeouts;
  return sendWithin(clock_, timeouts, route(std::move(request)));
}

Task<HttpResponse> RoutedFetch::route(HttpRequest request) {
  if (!shellHttp_) co_return co_await viewFetch_->send(std::move(request));

  HttpRequest shellRequest = request;  // shares the body, kept for the fallback
  shellRequest.credentials.clear();
  std::exception_ptr shellFailure;
  try {
    co_return co_await shellHttp_->send(std::move(shellRequest));
  } catch (const HttpError& e) {
    // A refusal (an address or a redirect off the allowlist) is final: the view's fetch would
    // carry the same headers and body to the host the service refused.
    if (e.kind() == HttpError::Kind::Refused) throw;
    shellFailure = std::current_exception();
    log::info(std::string("HTTP service could not send ") + request.method + " " +
              log::redactUrl(request.url) + " (" + e.what() + "); trying the web view's fetch");
  }
  // A cancelled call stays cancelled: the view's fetch would see the same aborted signal.
  auto state = co_await asio::this_coro::cancellation_state;
  if (state.cancelled() != asio::cancellation_type::none) std::rethrow_exception(shellFailure);
  try {
    co_return co_await viewFetch_->send(std::move(request));
  } catch (const HttpError& e) {
    if (e.kind() == HttpError::Kind::Cancelled) throw;
  }
  // The shell's failure says what went wrong (an untrusted certificate, a refused connection);
  // the view's own fetch only says that it failed.
  std::rethrow_exception(shellFailure);
}

}  // namespace tavrel
