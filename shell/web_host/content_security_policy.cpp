/*
 * Builds the policy text from the configured service addresses and the server's port: originOf
 * cuts each address down to its origin, and directive joins the origins into one entry. Text that
 * is no address becomes an empty string, which directive leaves out, so it narrows the policy
 * instead of breaking its syntax.
 */
#include "shell/web_host/content_security_policy.hpp"

#include <algorithm>
#include <vector>

#include "core/services/curl_url.hpp"

namespace tavrel {
namespace {

// "scheme://host[:port]" of an address, or empty when it is not one.
std::string originOf(const std::string& url) {
  auto canonical = canonicalUrl(url);
  if (!canonical) return {};
  const auto authority = canonical->find("://");
  if (authority == std::string::npos) return {};
  return canonical->substr(0, canonical->find('/', authority + 3));
}

// Google's reCAPTCHA script loads its body from www.gstatic.com, which Google documents as part
// of the policy the widget needs.
std::vector<std::string> humanCheckScriptSources(const std::string& scriptOrigin) {
  if (scriptOrigin == "https://www.google.com" || scriptOrigin == "https://www.recaptcha.net")
    return {scriptOrigin, "https://www.gstatic.com"};
  return {scriptOrigin};
}

std::string directive(const std::string& name, const std::vector<std::string>& sources) {
  std::string text = name;
  // A source counts only at its first place in the list, so repeats are dropped; with nothing
  // left, the directive says 'none'.
  for (auto source = sources.begin(); source != sources.end(); ++source)
    if (!source->empty() && std::find(sources.begin(), source, *source) == source) text += " " + *source;
  return text.size() == name.size() ? text + " 'none'" : text;
}

}  // namespace

std::string contentSecurityPolicy(const Config& config, unsigned short port) {
  const auto humanCheck = originOf(config.recaptchaScriptUrl);
  const auto self = std::to_string(port);
  auto scripts = humanCheckScriptSources(humanCheck);
  scripts.insert(scripts.begin(), "'self'");
  return directive("default-src", {"'self'"}) + "; " + directive("script-src", scripts) + "; " +
         directive("connect-src",
                   {"'self'", "ws://127.0.0.1:" + self, "ws://localhost:" + self, originOf(config.apiUrl),
                    originOf(config.appwriteEndpoint), originOf(config.portalUrl), humanCheck}) +
         "; " + directive("frame-src", {humanCheck}) + "; " + directive("img-src", {"'self'", "data:"}) +
         "; " + directive("style-src", {"'self'", "'unsafe-inline'"});
}

}  // namespace tavrel
