#pragma once
#include <string>

#include "core/platform/asio.hpp"
#include "core/platform/clock.hpp"
#include "core/services/account_service.hpp"
#include "core/services/identity_lookup.hpp"
#include "core/services/json_text.hpp"
#include "core/services/service_client.hpp"

namespace tavrel {

// What the pages need of the configuration.
struct PageConfig {
  std::string portalUrl;
  std::string recaptchaSiteKey;
  std::string recaptchaScriptUrl;
  std::string desktopMarker;
};

// What a page model sees of the view it is drawn in: the services of its interface, the clock,
// where and how the view runs, and the way to publish view state and move the route.
class PageContext {
 public:
  virtual ~PageContext() = default;

  virtual asio::any_io_executor executor() = 0;
  virtual Clock& clock() = 0;
  virtual AccountService& account() = 0;
  virtual ServiceClient& api() = 0;
  virtual IdentityLookup& identity() = 0;
  virtual const PageConfig& pageConfig() const = 0;

  // Served from an ordinary web host rather than inside the desktop shell.
  virtual bool humanCheckRequired() const = 0;
  // The view's locale (a BCP 47 tag) and whether it is laid out for a narrow window.
  virtual std::string locale() const = 0;
  virtual bool narrowWindow() const = 0;

  virtual void publish(const std::string& slice, json value) = 0;
  virtual void navigate(const std::string& path, bool replace = false) = 0;
};

// The portal's plans and billing page.
inline std::string portalAccountUrl(const PageConfig& config) {
  auto base = config.portalUrl;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/account";
}

}  // namespace tavrel
