#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/app.hpp"
#include "core/app/state_publisher.hpp"
#include "core/app/view_channel.hpp"
#include "core/app/view_fetch.hpp"
#include "core/app/view_requests.hpp"
#include "core/frame/access_guard.hpp"
#include "core/frame/frame.hpp"
#include "core/page/page_context.hpp"
#include "core/page/page_model.hpp"
#include "core/page/page_tasks.hpp"
#include "core/pages/routes.hpp"
#include "core/platform/desktop_services.hpp"

namespace tavrel {

// One view (the desktop window, or one web host tab) as the core sees it: it receives the
// view's messages, keeps the route with the access guard, the frame and the page models on
// it, and publishes the view state in slices. Every member runs on the core thread.
//
// Its owner holds it as a Window::Ptr. Letting go closes it: nothing more reaches the view or
// the desktop services, every task of its pages is cancelled, and the window itself is
// destroyed once none of them runs any more (at once when none does).
class Window final : public PageContext {
 public:
  static constexpr std::size_t kMaxFileBytes = 20u * 1024 * 1024;

  struct Close {
    void operator()(Window* window) const { window->close(); }
  };
  using Ptr = std::unique_ptr<Window, Close>;
  // `channel` must outlive the Ptr, not the window.
  static Ptr open(App& app, ViewChannel& channel, HostKind host);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // A JSON message from the view.
  void receive(std::string_view message);
  // The bytes of file `index` of the view's answer to request `requestId`; the shell refuses
  // files above kMaxFileBytes before they get here.
  void receiveFile(std::uint64_t requestId, std::size_t index, std::string bytes);
  using ViewFile = tavrel::ViewFile;
  // Asks the view to let the user pick files; their bytes arrive (receiveFile) before the
  // reply, except for files above kMaxFileBytes, which come with their size only. Throws
  // ViewRequestError when the view refuses or goes away.
  Task<std::vector<ViewFile>> chooseFiles(bool multiple, std::string accept = {}) override;
  // The same for the files of a drop the view registered.
  Task<std::vector<ViewFile>> takeDroppedFiles(std::uint64_t dropId) override;

  // The desktop shell's native services (null on a web host).
  void setDesktopServices(DesktopServices* services) { desktopServices_ = services; }
  // Starts the sign-in check before the view names its first route, as the desktop does while
  // its web process starts, so that a signed-in user's first page does not wait for the check's
  // round trips. Its answer is applied once the route is known.
  void checkAccessEarly();

  HostKind host() const { return host_; }
  bool isDesktop() const { return host_ == HostKind::Desktop; }
  const Route& route() const { return route_; }
  SessionServices& services() { return *services_; }
  DesktopServices* desktopServices() override { return desktopServices_; }
  StatePublisher& state() { return publisher_; }
  ViewRequests& requests() { return requests_; }

  void navigate(const std::string& path, bool replace = false) override;
  Task<void> beforeSignOut() override;
  void toast(ViewToast toast) override;

  // What the page models see of this view.
  asio::any_io_executor executor() override { return app_.io().get_executor(); }
  PageTasks& windowTasks() override { return tasks_; }
  Clock& clock() override { return app_.clock(); }
  AccountService& account() override { return services_->account; }
  ServiceClient& api() override { return services_->api; }
  IdentityLookup& identity() override { return services_->identity; }
  const PageConfig& pageConfig() const override { return pageConfig_; }
  bool humanCheckRequired() const override { return host_ == HostKind::WebHost; }
  std::string locale() const override;
  bool narrowWindow() const override;
  void publish(const std::string& slice, json value) override { publisher_.publish(slice, std::move(value)); }
  void publishShared(const std::string& slice, std::shared_ptr<const json> value) override {
    publisher_.publishShared(slice, std::move(value));
  }
  void retire(const std::string& slice) override { publisher_.retire(slice); }
  Task<json> askView(std::string kind, json args) override {
    return requests_.ask(std::move(kind), std::move(args));
  }
  Task<bool> confirm(std::string message) override;
  Task<bool> saveTextFile(std::string fileName, std::string text, std::string mediaType) override;
  bool humanVerifiedInSession() const override;
  ConversationCache& conversationCache() override { return app_.conversationCache(); }
  std::vector<ViewFile>& fileHandOff() override { return app_.fileHandOff(); }
  LocalStorage& localStorage() override { return app_.localStorage(); }
  Signal& insightsRead() override { return app_.insightsRead(); }

 private:
  // The view's channel until the window closes; nothing passes afterwards.
  class ClosingChannel final : public ViewChannel {
   public:
    explicit ClosingChannel(ViewChannel& channel) : channel_(&channel) {}
    void post(std::string message) override {
      if (channel_) channel_->post(std::move(message));
    }
    void postAhead(std::string message) override {
      if (channel_) channel_->postAhead(std::move(message));
    }
    void close() { channel_ = nullptr; }

   private:
    ViewChannel* channel_;
  };

  Window(App& app, ViewChannel& channel, HostKind host);
  ~Window() override;
  void close();
  void onHello(const json& message);
  void onRoute(const json& message);
  void onIntent(const json& message);
  void showRoute();
  void onAccessDecided(AccessState state);
  std::unique_ptr<AccessGuard> makeGuard();
  // Files of a "chooseFiles" or "takeDroppedFiles" request.
  Task<std::vector<ViewFile>> receiveFiles(std::string kind, json args);
  // The page of the route on screen (a guarded one once the guard let the user in), the pages
  // kept while signed in off the screen on the other routes.
  void showPage();
  // Tells the page on screen that the window gained the focus or became visible.
  void windowReturned();

  App& app_;
  ClosingChannel channel_;
  HostKind host_;
  StatePublisher publisher_;
  ViewRequests requests_;
  ViewFetch viewFetch_;
  std::unique_ptr<SessionServices> ownServices_;  // web host tabs have their own
  SessionServices* services_;
  DesktopServices* desktopServices_ = nullptr;
  Route route_;
  json environment_ = json::object();
  std::string pageId_;  // of the page load that said hello last
  // Bytes of files handed over for the file requests still waiting, by request id and index.
  std::map<std::uint64_t, std::map<std::size_t, std::string>> receivedFiles_;
  bool visible_ = true;
  bool routeShown_ = false;  // the view named a route
  std::uint64_t nextToastId_ = 1;
  PageConfig pageConfig_;
  PageTasks tasks_;  // the window's own, and the groups of its pages inside them
  // Last, so that they leave the screen before the services they use go.
  std::unique_ptr<AccessGuard> guard_;  // on screen on the guarded routes
  std::unique_ptr<Frame> frame_;        // once the guard let the user in
  std::unique_ptr<PageModel> page_;     // of the route, unless it is a kept page
  std::string pageName_;
  // The pages kept while the frame stands, by id (the chat: one instance for "/", "/ask" and
  // "/c/:id", told each move between them).
  std::map<std::string, std::unique_ptr<PageModel>> keptPages_;
};

}  // namespace tavrel
