#include "core/app/app.hpp"

namespace tavrel {

App::App(asio::io_context& io, Config config, CredentialStore& credentials, Clock& clock)
    : io_(io),
      config_(std::move(config)),
      clock_(clock),
      http_(io, HttpServiceOptions{config_.allowlist(), config_.extraCaFile}),
      fetch_(&http_, noViewFetch_),
      account_(AccountServiceOptions{config_.appwriteEndpoint, config_.appwriteProject, config_.appwriteDatabase},
               fetch_, credentials),
      api_(config_.apiUrl, clock_, fetch_, account_),
      identity_(account_, clock_) {}

}  // namespace tavrel
