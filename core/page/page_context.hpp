#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_text.hpp"
#include "core/page/page_tasks.hpp"
#include "core/platform/asio.hpp"
#include "core/platform/clock.hpp"
#include "core/platform/desktop_services.hpp"
#include "core/services/account_service.hpp"
#include "core/services/identity_lookup.hpp"
#include "core/services/service_client.hpp"

namespace tavrel {

class ConversationCache;
class DesktopServices;
class LocalStorage;
class Signal;

// What the pages need of the configuration.
struct PageConfig {
  std::string portalUrl;
  std::string recaptchaSiteKey;
  std::string recaptchaScriptUrl;
  std::string desktopMarker;
};

// A file the user picked or dropped in the view. A file above the view's upload limit comes
// with its size and without its bytes.
struct ViewFile {
  std::string name;
  std::string type;  // media type as the platform gives it; may be empty
  std::string bytes;
  std::size_t size = 0;
};

// A transient message in the bottom-right corner of the window, with at most one action button
// that moves to a route.
struct ViewToast {
  std::string title;
  std::string description;
  std::string variant = "default";  // "default", "destructive" or "success"
  std::chrono::milliseconds shownFor{5000};
  std::string actionLabel;  // no button when empty
  std::string actionRoute;
};

// What a page model sees of the view it is drawn in: the services of its interface, the clock,
// where and how the view runs, and the way to publish view state and move the route.
class PageContext {
 public:
  virtual ~PageContext() = default;

  virtual asio::any_io_executor executor() = 0;
  // The window's tasks: a page model's own PageTasks sit inside them, and work that may outlive
  // the page (but not the window) runs on them directly.
  virtual PageTasks& windowTasks() = 0;
  virtual Clock& clock() = 0;
  virtual AccountService& account() = 0;
  virtual ServiceClient& api() = 0;
  virtual IdentityLookup& identity() = 0;
  virtual const PageConfig& pageConfig() const = 0;

  // The desktop shell's native services; null on a web host.
  virtual DesktopServices* desktopServices() = 0;
  // Served from an ordinary web host rather than inside the desktop shell.
  virtual bool humanCheckRequired() const = 0;
  // The view's locale (a BCP 47 tag) and whether it is laid out for a narrow window.
  virtual std::string locale() const = 0;
  virtual bool narrowWindow() const = 0;

  virtual void publish(const std::string& slice, json value) = 0;
  // A large value kept by its owner and replaced whole on change (see
  // StatePublisher::publishShared).
  virtual void publishShared(const std::string& slice, std::shared_ptr<const json> value) = 0;
  // The slice will not be published again (see StatePublisher::retire).
  virtual void retire(const std::string& slice) = 0;
  virtual void navigate(const std::string& path, bool replace = false) = 0;
  // Lets every page write what it still writes under the session, before the frame ends it.
  virtual Task<void> beforeSignOut() { co_return; }
  virtual void toast(ViewToast toast) = 0;

  // Requests to the view; each fails when the view refuses or goes away.
  // Lets the user pick files.
  virtual Task<std::vector<ViewFile>> chooseFiles(bool multiple, std::string accept = {}) = 0;
  // The files of the drop the view registered as `dropId`.
  virtual Task<std::vector<ViewFile>> takeDroppedFiles(std::uint64_t dropId) = 0;
  // Any other request ("clipboard", "openWindow", "sessionStorageSet" …) and the view's answer.
  virtual Task<json> askView(std::string kind, json args) = 0;
  // A modal yes/no question, true for yes; a question that cannot be asked is a no. The view's
  // dialog unless the window has a native one.
  virtual Task<bool> confirm(std::string message);
  // Offers `text` as a file under `fileName`, UTF-8, typed `mediaType` + ";charset=utf-8": the
  // view's download unless the window has a native save dialog. False when the user cancelled;
  // fails when the file could not be written.
  virtual Task<bool> saveTextFile(std::string fileName, std::string text,
                                  std::string mediaType = "text/markdown");

  // The view's session storage held "1" under tavrel_human_verified when it said hello.
  virtual bool humanVerifiedInSession() const = 0;
  // The decision state kept per conversation in the local storage.
  virtual ConversationCache& conversationCache() = 0;
  // Files another page hands to the chat just before it moves there with a `q` question, as the
  // view gave them: the chat stages them by its own rules.
  virtual std::vector<ViewFile>& fileHandOff() = 0;
  // The core's local storage, kept across launches.
  virtual LocalStorage& localStorage() = 0;
  // Raised after the feed wrote its read map.
  virtual Signal& insightsRead() = 0;
};

// An address of the web portal, `path` starting with "/".
inline std::string portalPageUrl(std::string_view portalUrl, std::string_view path) {
  while (!portalUrl.empty() && portalUrl.back() == '/') portalUrl.remove_suffix(1);
  return std::string(portalUrl) + std::string(path);
}

inline std::string portalPageUrl(const PageConfig& config, std::string_view path) {
  return portalPageUrl(config.portalUrl, path);
}

// The portal's plans and billing page.
inline std::string portalAccountUrl(const PageConfig& config) {
  return portalPageUrl(config, "/account");
}

}  // namespace tavrel
