/*
 * Connects the process-wide services at construction, but opens the two stores only when first
 * asked for. The conversation cache is built on the local storage, so asking for the cache opens
 * the storage too.
 */
#include "core/app/app.hpp"

namespace tavrel {

// Members initialise in the header's declaration order: config_ must precede http_, which reads
// the allowlist from it, and coreHttp_ must precede desktop_, which receives that pointer.
App::App(asio::io_context& io, Config config, CredentialStore& credentials, Clock& clock,
         std::filesystem::path localStorageFile, HttpTransport* coreHttp, WorkerThreads* workers)
    : io_(io),
      config_(std::move(config)),
      credentials_(credentials),
      clock_(clock),
      http_(io, HttpServiceOptions{config_.allowlist(), config_.extraCaFile}),
      coreHttp_(coreHttp ? coreHttp : &http_),
      desktop_(config_, coreHttp_, noViewFetch_, credentials_, clock_),
      localStorageFile_(std::move(localStorageFile)),
      pool_(kWorkerThreads),
      workers_(workers ? workers : &pool_) {}

LocalStorage& App::localStorage() {
  // Opened late, so that a process that never reads it (a test, the account check) leaves no file.
  if (!localStorage_)
    localStorage_ = std::make_unique<LocalStorage>(localStorageFile_.empty() ? defaultLocalStoragePath()
                                                                             : localStorageFile_);
  return *localStorage_;
}

ConversationCache& App::conversationCache() {
  if (!conversationCache_) conversationCache_ = std::make_unique<ConversationCache>(localStorage(), clock_);
  return *conversationCache_;
}

}  // namespace tavrel
