#pragma once
#include <filesystem>
#include <memory>
#include <vector>

#include "core/app/config.hpp"
#include "core/app/session_services.hpp"
#include "core/chat/conversation_cache.hpp"
#include "core/page/page_context.hpp"
#include "core/page/signal.hpp"
#include "core/platform/clock.hpp"
#include "core/platform/credential_store.hpp"
#include "core/platform/local_storage.hpp"
#include "core/services/http_service.hpp"

namespace tavrel {

// The process-wide part of the core: configuration, the HTTP service, the credential store, the
// local storage, the desktop interface's service access and the chat's file hand-off list. Lives
// on the core's io_context thread.
class App {
 public:
  // `localStorageFile` empty: defaultLocalStoragePath(). The store is opened on first use.
  // `coreHttp` null: the App's own HTTP service carries the core's calls (a test gives a
  // transport of its own to reach the view's fetch without a network).
  App(asio::io_context& io, Config config, CredentialStore& credentials, Clock& clock,
      std::filesystem::path localStorageFile = {}, HttpTransport* coreHttp = nullptr);

  asio::io_context& io() { return io_; }
  const Config& config() const { return config_; }
  Clock& clock() { return clock_; }
  CredentialStore& credentials() { return credentials_; }
  // What carries the core's calls of every interface, before the view's fetch.
  HttpTransport& coreHttp() { return *coreHttp_; }

  // The desktop interface's services; the desktop window attaches its view's fetch as fallback.
  SessionServices& desktop() { return desktop_; }
  // The desktop window's own fetch becomes the fallback transport; null detaches it.
  void attachViewFetch(HttpTransport* viewFetch) {
    desktop_.fetch.setViewFetch(viewFetch ? *viewFetch : noViewFetch_);
  }
  RoutedFetch& fetch() { return desktop_.fetch; }
  AccountService& account() { return desktop_.account; }
  ServiceClient& api() { return desktop_.api; }
  IdentityLookup& identity() { return desktop_.identity; }

  LocalStorage& localStorage();
  ConversationCache& conversationCache();
  // Files a page hands to the chat just before it moves there (in memory only, never stored).
  std::vector<ViewFile>& fileHandOff() { return fileHandOff_; }
  // Raised after the feed wrote its read map; every window's insight watcher hears it.
  Signal& insightsRead() { return insightsRead_; }

 private:
  asio::io_context& io_;
  Config config_;
  CredentialStore& credentials_;
  Clock& clock_;
  HttpService http_;
  HttpTransport* coreHttp_;
  UnreachableTransport noViewFetch_;
  SessionServices desktop_;
  std::filesystem::path localStorageFile_;
  std::unique_ptr<LocalStorage> localStorage_;
  std::unique_ptr<ConversationCache> conversationCache_;
  std::vector<ViewFile> fileHandOff_;
  Signal insightsRead_;
};

}  // namespace tavrel
