#include "shell/common/content_security_policy.hpp"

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
  for (auto source = sources.begin(); source != sources.end(); ++source)
    if (!source->empty() && std::find(sources.begin(), source, *source) == source) text += " " + *source;
  return text.size() == name.size() ? text + " 'none'" : text;
}

}  // namespace

std::string contentSecurityPolicy(const Config& config, const std::vector<std::string>& ownSockets) {
  const auto humanCheck = originOf(config.recaptchaScriptUrl);
  auto scripts = humanCheckScriptSources(humanCheck);
  scripts.insert(scripts.begin(), "'self'");
  std::vector<std::string> connections{"'self'"};
  connections.insert(connections.end(), ownSockets.begin(), ownSockets.end());
  for (const auto* service : {&config.apiUrl, &config.appwriteEndpoint, &config.portalUrl})
    connections.push_back(originOf(*service));
  // The human check's stand-in asks its own origin for the token.
  connections.push_back(humanCheck);
  return directive("default-src", {"'self'"}) + "; " + directive("script-src", scripts) + "; " +
         directive("connect-src", connections) + "; " + directive("frame-src", {humanCheck}) + "; " +
         directive("img-src", {"'self'", "data:"}) + "; " +
         directive("style-src", {"'self'", "'unsafe-inline'"}) + "; " + directive("frame-ancestors", {}) +
         "; " + directive("base-uri", {}) + "; " + directive("form-action", {});
}

}  // namespace tavrel
