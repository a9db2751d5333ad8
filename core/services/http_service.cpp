/*
 * Checks each request before it goes out and hands it to a transfer that carries it through. The
 * method, the header names and values, and the address must all pass, or the request is refused
 * with an HttpError. Allowlist patterns and request addresses go through the same libcurl
 * normalisation, so that they can be compared as plain text.
 */
#include "core/services/http_service.hpp"

#include <algorithm>
#include <cctype>

#include "core/platform/log.hpp"
#include "core/services/curl_extra_certificates.hpp"
#include "core/services/curl_multi.hpp"
#include "core/services/curl_transfer.hpp"
#include "core/services/curl_url.hpp"

namespace tavrel {
namespace {

bool isToken(std::string_view text) {
  constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
  });
}

// A line break or NUL in a method or header would let the caller write request lines of its own.
bool isWellFormed(const HttpRequest& request) {
  return isToken(request.method) &&
         std::all_of(request.headers.begin(), request.headers.end(), [](const auto& h) {
           // The length 3 is given because the literal holds a NUL, at which a view built from the
           // pointer alone would end.
           return isToken(h.name) &&
                  h.value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
         });
}

// Patterns are compared with normalised addresses, so they are normalised too ("host:443" is "host").
HttpAllowlist normalised(const HttpAllowlist& allowlist) {
  std::vector<std::string> patterns;
  for (const auto& pattern : allowlist.patterns()) {
    auto url = canonicalUrl(pattern.ends_with("/**") ? pattern.substr(0, pattern.size() - 2) : pattern);
    patterns.push_back(url ? HttpAllowlist::patternFor(*url) : pattern);
  }
  return HttpAllowlist(std::move(patterns));
}

}  // namespace

struct HttpService::Impl {
  Impl(asio::io_context& io, HttpServiceOptions options)
      : io(io),
        allowlist(normalised(options.allowlist)),
        certificates(options.extraCaFile),
        multi(std::make_shared<CurlMulti>(io)) {}

  asio::io_context& io;
  HttpAllowlist allowlist;
  ExtraCertificates certificates;  // outlives the multi, whose connections use it
  std::shared_ptr<CurlMulti> multi;
};

HttpService::HttpService(asio::io_context& io, HttpServiceOptions options)
    : impl_(std::make_shared<Impl>(io, std::move(options))) {}

HttpService::~HttpService() = default;

Task<HttpResponse> HttpService::send(HttpRequest request) {
  if (!isWellFormed(request)) throw HttpError(HttpError::Kind::Refused, "Malformed request method or header");
  auto url = canonicalUrl(request.url);
  if (!url || !impl_->allowlist.allows(*url)) {
    // The address goes into both the log and the error, hence the form without credentials and
    // query.
    const auto shown = urlWithoutSecrets(request.url);
    log::debug("HTTP " + request.method + " " + shown + " refused: not on the allowlist");
    throw HttpError(HttpError::Kind::Refused, "Address not allowed: " + shown);
  }
  // The transfer must be owned by a shared_ptr, as it derives from enable_shared_from_this. It
  // gets the allowlist to check redirects and the normalised address, the very text that was
  // checked.
  auto transfer = std::make_shared<CurlTransfer>(
      impl_->io, CurlTransfer::Setup{impl_->multi, impl_->allowlist, &impl_->certificates},
      std::move(request), std::move(*url));
  co_return co_await transfer->send();
}

}  // namespace tavrel
