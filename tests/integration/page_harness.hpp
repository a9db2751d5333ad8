#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app/app.hpp"
#include "core/page/page_context.hpp"

namespace tavrel::test {

// The view of one page model as a test sees it: the slices it published, the moves and the
// requests it made, over the services of an App (on the desktop, or standing for a web host tab).
class PageHarness final : public PageContext {
 public:
  PageHarness(App& app, bool webHost);

  asio::any_io_executor executor() override { return app_.io().get_executor(); }
  PageTasks& windowTasks() override { return tasks_; }
  Clock& clock() override { return app_.clock(); }
  WorkerThreads& workers() override { return heldWorkers ? *heldWorkers : app_.workers(); }
  AccountService& account() override { return app_.account(); }
  ServiceClient& api() override { return app_.api(); }
  IdentityLookup& identity() override { return app_.identity(); }
  const PageConfig& pageConfig() const override { return config_; }
  DesktopServices* desktopServices() override { return desktop; }
  bool humanCheckRequired() const override { return webHost_; }
  std::string locale() const override { return "en-US"; }
  bool narrowWindow() const override { return narrow; }
  void publish(const std::string& slice, json value) override { slices_[slice] = std::move(value); }
  void publishShared(const std::string& slice, std::shared_ptr<const json> value) override {
    slices_[slice] = *value;
  }
  void retire(const std::string& slice) override { slices_.erase(slice); }
  void navigate(const std::string& path, bool replace) override { moves.emplace_back(path, replace); }
  void toast(ViewToast toast) override { toasts.push_back(std::move(toast)); }

  // The user picks `chosen`; the drops the view holds are `drops`.
  Task<std::vector<ViewFile>> chooseFiles(bool multiple, std::string accept = {}) override;
  Task<std::vector<ViewFile>> takeDroppedFiles(std::uint64_t dropId) override;
  // Recorded in `requests`; answered with `answers[kind]`, null when it has none.
  Task<json> askView(std::string kind, json args) override;
  bool humanVerifiedInSession() const override { return sessionVerified; }
  ConversationCache& conversationCache() override { return app_.conversationCache(); }
  std::vector<ViewFile>& fileHandOff() override { return app_.fileHandOff(); }
  LocalStorage& localStorage() override { return app_.localStorage(); }
  Signal& insightsRead() override { return app_.insightsRead(); }

  // The slice's latest value (null before any).
  const json& slice(const std::string& name) const;
  // A list page's slice as the view draws it: with `rows`, the rows of "<name>.rows" at its
  // `shown` positions. Fails the test when it indexes other rows than the ones published.
  json listedSlice(const std::string& name) const;

  bool narrow = false;
  bool sessionVerified = false;
  DesktopServices* desktop = nullptr;               // none: a web host tab
  WorkerThreads* heldWorkers = nullptr;             // none: the App's
  std::vector<std::pair<std::string, bool>> moves;  // path, replace
  std::vector<ViewFile> chosen;
  std::map<std::uint64_t, std::vector<ViewFile>> drops;
  std::vector<std::pair<std::string, json>> requests;  // kind, args
  std::map<std::string, json> answers;                 // by kind
  std::vector<ViewToast> toasts;

 private:
  App& app_;
  PageConfig config_;
  bool webHost_;
  std::map<std::string, json> slices_;
  PageTasks tasks_;
};

}  // namespace tavrel::test
