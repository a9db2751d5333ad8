#include "tests/integration/page_harness.hpp"

namespace tavrel::test {

PageHarness::PageHarness(App& app, bool webHost)
    : app_(app),
      config_{app.config().portalUrl, app.config().recaptchaSiteKey, app.config().recaptchaScriptUrl,
              app.config().desktopMarker},
      webHost_(webHost) {}

const json& PageHarness::slice(const std::string& name) const {
  static const json none;
  const auto it = slices_.find(name);
  return it == slices_.end() ? none : it->second;
}

}  // namespace tavrel::test
