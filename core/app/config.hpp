#pragma once
#include <string>

#include "core/services/http_allowlist.hpp"

namespace tavrel {

// The build-time configuration; each value may be overridden by the environment variable of
// the same name (development and tests point the client at a sandbox that way).
struct Config {
  std::string apiUrl;              // TAVREL_API_URL, https, path /api
  std::string appwriteEndpoint;    // TAVREL_APPWRITE_ENDPOINT, https, path /v1
  std::string appwriteProject;     // TAVREL_APPWRITE_PROJECT
  std::string appwriteDatabase;    // TAVREL_APPWRITE_DATABASE
  std::string portalUrl;           // TAVREL_PORTAL_URL
  std::string recaptchaSiteKey;    // TAVREL_RECAPTCHA_SITE_KEY
  std::string recaptchaScriptUrl;  // TAVREL_RECAPTCHA_SCRIPT_URL
  std::string desktopMarker;       // TAVREL_DESKTOP_MARKER
  std::string extraCaFile;         // TAVREL_EXTRA_CA_FILE, may be empty

  // The build's values, each replaced by its environment variable when that is set.
  static Config fromEnvironment();
  // The three patterns "https://" + host + "/**": Tavrel API, Appwrite, portal.
  HttpAllowlist allowlist() const;
};

inline constexpr const char* kAppVersion = TAVREL_VERSION;

}  // namespace tavrel
