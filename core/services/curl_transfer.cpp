/*
 * Carries one HTTPS request through its redirects and offers the result to coroutines: `send`
 * waits for the final headers, `read` then takes the body in chunks. curl's callbacks fill the
 * header list and the buffer, and `finished` ends a hop or starts the next. Both sides share
 * `failure_`, `headersDone_`, `ended_` and `buffer_`. `changed_` is a timer that never expires by
 * itself; cancelling it wakes a waiting coroutine, which looks at that state again.
 */
#include "core/services/curl_transfer.hpp"

#include <algorithm>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/beast/http/status.hpp>
#include <charconv>
#include <utility>

#include "core/platform/log.hpp"
#include "core/services/curl_url.hpp"

namespace tavrel {
namespace {

constexpr std::size_t kMaxHeaderBytes = 256 * 1024;
// Checked before a chunk is added, so the buffer can pass it by one chunk: with 1,048,575 bytes
// held, another 16,384 are still accepted.
constexpr std::size_t kMaxBufferedBody = 1024 * 1024;
// Ten redirects are followed and the eleventh fails, since the counter is raised before it is
// compared.
constexpr int kMaxRedirects = 10;
constexpr long kConnectTimeoutMs = 30'000;

// For these statuses `send` leaves the response without a body and `bodyBytes` discards whatever
// arrives.
bool hasBody(int status) {
  return status != 101 && status != 103 && status != 204 && status != 205 && status != 304;
}

// Other 3xx answers, such as 300 or 304, go to the caller as ordinary responses.
bool isRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Since `first` was found, a last such character exists too. For "  OK " first is 2 and last is
  // 3, which gives a length of 2.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string standardReason(int status) {
  namespace http = boost::beast::http;
  const auto known = http::int_to_status(static_cast<unsigned>(status));
  if (known == http::status::unknown) return {};
  const auto reason = http::obsolete_reason(known);
  return std::string(reason.data(), reason.size());
}

HttpError cancelled() {
  return HttpError(HttpError::Kind::Cancelled, std::string(kRequestCancelled));
}

}  // namespace

// Sets the options that hold for the whole request; those that can differ between hops are set in
// `startHop`. `logName_` is built from the first method and address and is kept across redirects.
CurlTransfer::CurlTransfer(asio::io_context& io, Setup setup, HttpRequest request, std::string url)
    : changed_(io, asio::steady_timer::time_point::max()),
      setup_(std::move(setup)),
      method_(std::move(request.method)),
      requestHeaders_(std::move(request.headers)),
      requestBody_(std::move(request.body)),
      url_(std::move(url)),
      logName_(method_ + " " + log::redactUrl(url_)),
      easy_(curl_easy_init()) {
  if (!easy_) throw HttpError(HttpError::Kind::Network, "Could not start the request");
  // Like a browser, a bodiless POST or PUT still says that its body is empty.
  if (!requestBody_ && (method_ == "POST" || method_ == "PUT")) requestBody_ = requestBody({});
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  // Waits for a connection being set up to the same host, to share it if it can multiplex, before
  // opening another.
  curl_easy_setopt(easy_, CURLOPT_PIPEWAIT, 1L);
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  // A proxy's own answer to CONNECT is not the response.
  curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // curl writes into this member and passes `this` to the callbacks, so the object must outlive
  // the handle's use.
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  if (setup_.certificates) setup_.certificates->applyTo(easy_);
}

CurlTransfer::~CurlTransfer() {
  // The order matters: the handle leaves the multi before it is freed, and the header list goes
  // last because curl refers to it without a copy.
  stop();
  curl_easy_cleanup(easy_);
  curl_slist_free_all(headerList_);
}

Task<HttpResponse> CurlTransfer::send() {
  // Holds the object through the waits, even if the caller lets go of its own reference.
  auto self = shared_from_this();
  auto state = co_await asio::this_coro::cancellation_state;
  if (!startHop()) throw *failure_;
  while (!headersDone_ && !failure_) {
    throwIfCancelled(state);
    // as_tuple returns the timer's error as a value, because being cancelled is the normal way to
    // be woken. A cancelled coroutine ends the wait in the same way, so `throwIfCancelled` tells
    // the two apart.
    co_await changed_.async_wait(asio::as_tuple(asio::use_awaitable));
    throwIfCancelled(state);
  }
  // A failure after the headers does not stop the response from being returned; `read` reports it
  // later.
  if (!headersDone_) throw *failure_;
  HttpResponse response;
  response.status = status_;
  response.statusText = statusText_;
  // After redirects this is the address of the last hop, not the one first asked for.
  response.url = url_;
  response.headers = headers_;
  if (hasBody(status_)) response.body = self;
  co_return response;
}

// Returns the next chunk, or nullopt at the end of the body. Bytes already buffered are handed out
// before a failure is thrown, so what arrived ahead of a broken connection still reaches the
// caller.
Task<std::optional<std::string>> CurlTransfer::read() {
  auto self = shared_from_this();
  auto state = co_await asio::this_coro::cancellation_state;
  while (buffer_.empty() && !failure_ && !ended_) {
    throwIfCancelled(state);
    co_await changed_.async_wait(asio::as_tuple(asio::use_awaitable));
    throwIfCancelled(state);
  }
  if (!buffer_.empty()) {
    // The buffer is emptied before `resume`, because curl may deliver the held bytes from within
    // that call.
    auto chunk = std::exchange(buffer_, {});
    resume();
    co_return chunk;
  }
  if (failure_) throw *failure_;
  co_return std::nullopt;
}

// Discards buffered bytes, so a later `read` throws instead of returning data. An earlier failure
// is kept as the reason.
void CurlTransfer::cancel() {
  stop();
  buffer_.clear();
  if (!failure_) failure_ = cancelled();
  changed_.cancel();
}

void CurlTransfer::throwIfCancelled(const asio::cancellation_state& state) {
  if (state.cancelled() == asio::cancellation_type::none) return;
  cancel();
  throw cancelled();
}

// Starts the request for the current `url_`, both the first time and after each redirect. On
// false, `failure_` says why and no callback will follow.
bool CurlTransfer::startHop() {
  curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
  // The handle is reused between hops, so body and method are first reset to a plain GET.
  // Otherwise a POST redirected to a GET would keep its old settings.
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, nullptr);
  curl_easy_setopt(easy_, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, nullptr);
  if (method_ == "HEAD") {
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  } else if (requestBody_) {
    // The explicit size lets the body contain zero bytes. curl does not copy the data, so
    // `requestBody_` must stay unchanged until the hop ends.
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requestBody_->size()));
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, requestBody_->data());
    // Setting a body makes curl send a POST, so another method such as PATCH only replaces the
    // name in the request line.
    if (method_ != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method_.c_str());
  } else if (method_ != "GET") {
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method_.c_str());
  }
  prepareHeaders();

  // Cleared for each hop, so that a redirect's status and headers are not taken for those of the
  // next answer.
  status_ = 0;
  statusText_.clear();
  headers_.clear();
  headerBytes_ = 0;
  errorText_[0] = '\0';
  auto multi = setup_.multi.lock();
  if (!multi) {
    failure_ = cancelled();
    return false;
  }
  // The callback holds a bare `this`; the destructor's `stop` withdraws it before the object goes.
  if (!multi->add(easy_, [this](CURLcode result) { finished(result); })) {
    failure_ = HttpError(HttpError::Kind::Network, "Could not start the request");
    return false;
  }
  inMulti_ = true;
  return true;
}

void CurlTransfer::prepareHeaders() {
  // Rebuilt for each hop, since a redirect can remove request headers.
  curl_slist_free_all(headerList_);
  headerList_ = nullptr;
  auto add = [this](const std::string& line) { headerList_ = curl_slist_append(headerList_, line.c_str()); };
  // "Name;" is curl's way to send a header with an empty value.
  for (const auto& header : requestHeaders_)
    add(header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  // Without these, curl would label every body as a form and hold large ones for a 100-continue.
  if (!findHeader(requestHeaders_, "Content-Type")) add("Content-Type:");
  if (!findHeader(requestHeaders_, "Expect")) add("Expect:");
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
}

size_t CurlTransfer::onHeader(char* data, size_t size, size_t count, void* self) {
  const std::string_view line(data, size * count);
  // A count other than the line's size makes curl abort the transfer, which is how `headerLine`
  // ends a hop by returning false.
  return static_cast<CurlTransfer*>(self)->headerLine(line) ? line.size() : 0;
}

bool CurlTransfer::headerLine(std::string_view line) {
  if (headersDone_) return true;  // trailers
  // Counts whole lines with their line ends, over all header blocks of a hop, so interim answers
  // use up the same allowance.
  headerBytes_ += line.size();
  if (headerBytes_ > kMaxHeaderBytes) {
    failure_ = HttpError(HttpError::Kind::TooLarge, "Response headers too large");
    return false;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // A status line opens a new block, and `statusLine` drops the headers collected from an interim
  // answer before it.
  if (line.starts_with("HTTP/")) {
    statusLine(line);
    return true;
  }
  if (line.empty()) return headerBlockEnded();
  if (line.front() == ' ' || line.front() == '\t') {  // a folded continuation line
    if (!headers_.empty()) headers_.back().value.append(" ").append(trimmed(line));
    return true;
  }
  const auto colon = line.find(':');
  // A line without a colon or without a name is skipped and does not fail the response.
  if (colon == std::string_view::npos || colon == 0) return true;
  headers_.push_back({std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1)))});
  return true;
}

// "HTTP/1.1 200 OK"; HTTP/2 has no reason phrase ("HTTP/2 200"), so the standard one stands in.
void CurlTransfer::statusLine(std::string_view line) {
  status_ = 0;
  statusText_.clear();
  headers_.clear();
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return;
  const auto rest = line.substr(space + 1);
  int status = 0;
  const auto [end, error] =
      std::from_chars(rest.data(), rest.data() + std::min<std::size_t>(rest.size(), 3), status);
  // Exactly three digits are required: "20" stops one character early and is rejected. `status_`
  // then stays 0, which `headerBlockEnded` reports as malformed.
  if (error != std::errc() || end != rest.data() + 3 || status < 100) return;
  status_ = status;
  const auto reason = trimmed(rest.substr(3));
  statusText_ = reason.empty() ? standardReason(status_) : std::string(reason);
}

bool CurlTransfer::headerBlockEnded() {
  if (status_ >= 100 && status_ < 200 && status_ != 101) return true;  // interim; the real one follows
  if (status_ == 0) {
    failure_ = HttpError(HttpError::Kind::Network, "Malformed response from the server");
    return false;
  }
  // Tested before `headersDone_` is set, so `send` sleeps through a redirect. Without a Location
  // header the redirect status is delivered as the final response.
  if (isRedirect(status_))
    if (auto location = findHeader(headers_, "Location")) return redirect(*location);
  headersDone_ = true;
  log::debug("HTTP " + logName_ + " " + std::to_string(status_));
  changed_.cancel();
  return true;
}

// Ends this hop (returning false aborts it); finished() then starts the next one.
bool CurlTransfer::redirect(const std::string& location) {
  auto next = resolveUrl(url_, location);
  if (!next) {
    failure_ = HttpError(HttpError::Kind::Network, "Invalid redirect address");
  } else if (++redirects_ > kMaxRedirects) {
    failure_ = HttpError(HttpError::Kind::Network, "Too many redirects");
  } else if (!setup_.allowlist.allows(*next)) {
    failure_ = HttpError(HttpError::Kind::Refused, "Redirect refused: " + urlWithoutSecrets(*next));
  } else {
    redirectTo_ = std::move(next);
  }
  return false;
}

size_t CurlTransfer::onBody(char* data, size_t size, size_t count, void* self) {
  return static_cast<CurlTransfer*>(self)->bodyBytes(std::string_view(data, size * count));
}

size_t CurlTransfer::bodyBytes(std::string_view bytes) {
  if (!hasBody(status_)) return bytes.size();
  if (buffer_.size() >= kMaxBufferedBody) {
    paused_ = true;  // curl keeps these bytes and offers them again on resume
    return CURL_WRITEFUNC_PAUSE;
  }
  buffer_.append(bytes);
  changed_.cancel();
  return bytes.size();
}

// Runs after the handle has left the multi. With a redirect pending, the error code only reflects
// the deliberate abort and is ignored.
void CurlTransfer::finished(CURLcode result) {
  inMulti_ = false;
  if (redirectTo_ && !failure_) {
    // Like a browser: a 303, or a 301/302 after a POST, turns the request into a bodiless GET.
    if ((status_ == 303 && method_ != "GET" && method_ != "HEAD") ||
        ((status_ == 301 || status_ == 302) && method_ == "POST")) {
      // For example, a POST answered with 302 continues as a GET, while 307 repeats it with its
      // body. A PUT is repeated on 302 but becomes a GET on 303.
      method_ = "GET";
      requestBody_.reset();
      for (auto name : {"Content-Type", "Content-Encoding", "Content-Language", "Content-Location"})
        removeHeader(requestHeaders_, name);
    }
    url_ = *std::exchange(redirectTo_, std::nullopt);
    // A started hop leaves the waiting `send` asleep. If it could not start, `failure_` is set and
    // the code below wakes the waiter.
    if (startHop()) return;
  }
  if (!failure_) {
    // CURLE_OK alone is not enough: a transfer that ended without a final header block is turned
    // into a failure.
    if (result == CURLE_OK && headersDone_)
      ended_ = true;
    else
      failure_ = errorFor(result);
  }
  if (failure_ && !headersDone_) log::debug("HTTP " + logName_ + " failed: " + failure_->what());
  changed_.cancel();
}

void CurlTransfer::resume() {
  if (!paused_ || !inMulti_) return;
  // Reset before the call, because curl may run `onBody` inside it and pause again; resetting
  // afterwards would lose that pause.
  paused_ = false;
  if (const auto result = curl_easy_pause(easy_, CURLPAUSE_CONT); result != CURLE_OK) fail(errorFor(result));
}

// Takes the handle out of the multi without `finished` being run, so callers must record the
// outcome and wake the waiter themselves.
void CurlTransfer::stop() {
  if (!inMulti_) return;
  inMulti_ = false;
  if (auto multi = setup_.multi.lock()) multi->remove(easy_);
}

void CurlTransfer::fail(HttpError error) {
  stop();
  // The first failure is kept, since later ones are often only its consequences.
  if (!failure_) failure_ = std::move(error);
  changed_.cancel();
}

HttpError CurlTransfer::errorFor(CURLcode result) const {
  switch (result) {
    case CURLE_ABORTED_BY_CALLBACK:
      return cancelled();  // the service was shut down
    case CURLE_COULDNT_CONNECT:
      return HttpError(HttpError::Kind::Network, "Could not connect to " + urlAuthority(url_));
    // Reached when curl reports success but no final headers came.
    case CURLE_OK:
      return HttpError(HttpError::Kind::Network, "The server sent no response");
    case CURLE_PEER_FAILED_VERIFICATION:
      return HttpError(HttpError::Kind::Untrusted,
                       "The certificate of " + urlAuthority(url_) + " is not trusted");
    case CURLE_OUT_OF_MEMORY:  // what curl reports for a single header line past its own bound
      if (!headersDone_) return HttpError(HttpError::Kind::TooLarge, "Response headers too large");
      [[fallthrough]];
    default:
      return HttpError(HttpError::Kind::Network,
                       errorText_[0] ? std::string(errorText_) : curl_easy_strerror(result));
  }
}

}  // namespace tavrel
