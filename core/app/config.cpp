/*
 * Builds the configuration from environment variables laid over build defaults, and derives from
 * its three service addresses the allowlist that App hands to its HTTP service.
 */
#include "core/app/config.hpp"

#include <cstdlib>

namespace tavrel {
namespace {

// A variable that is set but empty still replaces the default, because getenv returns null only
// for an unset one.
std::string value(const char* name, const char* buildDefault) {
  const char* fromEnvironment = std::getenv(name);
  return fromEnvironment ? fromEnvironment : buildDefault;
}

}  // namespace

Config Config::fromEnvironment() {
  Config c;
  c.apiUrl = value("TAVREL_API_URL", TAVREL_API_URL_DEFAULT);
  c.appwriteEndpoint = value("TAVREL_APPWRITE_ENDPOINT", TAVREL_APPWRITE_ENDPOINT_DEFAULT);
  c.appwriteProject = value("TAVREL_APPWRITE_PROJECT", TAVREL_APPWRITE_PROJECT_DEFAULT);
  c.appwriteDatabase = value("TAVREL_APPWRITE_DATABASE", TAVREL_APPWRITE_DATABASE_DEFAULT);
  c.portalUrl = value("TAVREL_PORTAL_URL", TAVREL_PORTAL_URL_DEFAULT);
  c.recaptchaSiteKey = value("TAVREL_RECAPTCHA_SITE_KEY", TAVREL_RECAPTCHA_SITE_KEY_DEFAULT);
  c.recaptchaScriptUrl = value("TAVREL_RECAPTCHA_SCRIPT_URL", TAVREL_RECAPTCHA_SCRIPT_URL_DEFAULT);
  c.desktopMarker = value("TAVREL_DESKTOP_MARKER", TAVREL_DESKTOP_MARKER_DEFAULT);
  c.extraCaFile = value("TAVREL_EXTRA_CA_FILE", TAVREL_EXTRA_CA_FILE_DEFAULT);
  return c;
}

HttpAllowlist Config::allowlist() const {
  std::vector<std::string> patterns;
  for (const auto* url : {&apiUrl, &appwriteEndpoint, &portalUrl}) {
    auto pattern = HttpAllowlist::patternFor(*url);
    // An address that yields no pattern is left out: if one of the three gives an empty string,
    // the list holds two entries, not a blank third.
    if (!pattern.empty()) patterns.push_back(std::move(pattern));
  }
  return HttpAllowlist(std::move(patterns));
}

}  // namespace tavrel
