#pragma once
#include <curl/curl.h>

#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>
#include <optional>
#include <string>

#include "core/platform/asio.hpp"
#include "core/services/curl_extra_certificates.hpp"
#include "core/services/curl_multi.hpp"
#include "core/services/http_allowlist.hpp"
#include "core/services/http_types.hpp"

namespace tavrel {

// One request, from its first byte to the end of its body. It follows redirects itself, so
// that every hop passes the allowlist before it is sent; keeps the headers of the final
// response only; and holds the body until the reader takes it, pausing the transfer while the
// reader lags behind. It is the response's body, so dropping the response ends the transfer.
class CurlTransfer final : public HttpBody, public std::enable_shared_from_this<CurlTransfer> {
 public:
  // What every transfer of one service shares. `certificates` must outlive the multi.
  struct Setup {
    std::weak_ptr<CurlMulti> multi;
    HttpAllowlist allowlist;
    const ExtraCertificates* certificates = nullptr;
  };

  // `url` is the request's address already normalised and allowed.
  CurlTransfer(asio::io_context& io, Setup setup, HttpRequest request, std::string url);
  ~CurlTransfer() override;
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Sends the request; completes once the final response's status and headers are known.
  Task<HttpResponse> send();
  Task<std::optional<std::string>> read() override;
  void cancel() override;

 private:
  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static size_t onBody(char* data, size_t size, size_t count, void* self);
  bool headerLine(std::string_view line);
  void statusLine(std::string_view line);
  bool headerBlockEnded();
  bool redirect(const std::string& location);
  size_t bodyBytes(std::string_view bytes);

  bool startHop();
  void prepareHeaders();
  void finished(CURLcode result);
  void resume();
  void stop();
  void fail(HttpError error);
  HttpError errorFor(CURLcode result) const;
  void throwIfCancelled(const asio::cancellation_state& state);

  asio::steady_timer changed_;  // cancelled to wake whoever waits for news of the transfer
  Setup setup_;
  std::string method_;
  HttpHeaders requestHeaders_;
  RequestBody requestBody_;
  std::string url_;  // of the current hop
  std::string logName_;
  CURL* easy_;
  curl_slist* headerList_ = nullptr;
  char errorText_[CURL_ERROR_SIZE] = {};
  bool inMulti_ = false;
  int redirects_ = 0;
  std::optional<std::string> redirectTo_;

  int status_ = 0;
  std::string statusText_;
  HttpHeaders headers_;
  std::size_t headerBytes_ = 0;
  bool headersDone_ = false;

  std::string buffer_;
  bool paused_ = false;
  bool ended_ = false;
  std::optional<HttpError> failure_;
};

}  // namespace tavrel
