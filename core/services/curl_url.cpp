/*
 * Parses, resolves and prints addresses through libcurl's URL API, each call working on a handle
 * of its own that is freed on return. An address libcurl rejects becomes an empty optional, a
 * placeholder text or the input itself, depending on the function.
 */
#include "core/services/curl_url.hpp"

#include <curl/curl.h>

#include <memory>

namespace tavrel {
namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlFree>;

// A NUL would cut the text short inside libcurl: such an address is no address.
bool setUrl(CURLU* handle, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  return curl_url_set(handle, CURLUPART_URL, std::string(text).c_str(), 0) == CURLUE_OK;
}

// libcurl allocates the text it hands out, so it is copied and then released with curl_free. A
// part the URL does not have also comes back as nullopt.
std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned int flags) {
  char* text = nullptr;
  if (curl_url_get(handle, which, &text, flags) != CURLUE_OK) return std::nullopt;
  std::string result(text);
  curl_free(text);
  return result;
}

}  // namespace

std::optional<std::string> canonicalUrl(std::string_view url) {
  return resolveUrl(url, {});
}

std::optional<std::string> resolveUrl(std::string_view base, std::string_view reference) {
  UrlHandle handle(curl_url());
  if (!handle || !setUrl(handle.get(), base)) return std::nullopt;
  if (!reference.empty() && !setUrl(handle.get(), reference)) return std::nullopt;
  return part(handle.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
}

std::string urlWithoutSecrets(std::string_view url) {
  UrlHandle handle(curl_url());
  if (!handle || !setUrl(handle.get(), url)) return "(unreadable address)";
  // Setting a part to null removes it from the handle, so the text is rebuilt without it.
  for (auto secret :
       {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_QUERY, CURLUPART_FRAGMENT})
    curl_url_set(handle.get(), secret, nullptr, 0);
  return part(handle.get(), CURLUPART_URL, 0).value_or("(unreadable address)");
}

std::string urlAuthority(std::string_view url) {
  UrlHandle handle(curl_url());
  if (!handle || !setUrl(handle.get(), url)) return std::string(url);
  auto host = part(handle.get(), CURLUPART_HOST, 0);
  auto port = part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return host.value_or("") + (port ? ":" + *port : "");
}

}  // namespace tavrel
