#include "core/app/app.hpp"

namespace tavrel {

App::App(asio::io_context& io, Config config, CredentialStore& credentials, Clock& clock)
    : io_(io),
      config_(std::move(config)),
      credentials_(credentials),
      clock_(clock),
      http_(io, HttpServiceOptions{config_.allowlist(), config_.extraCaFile}),
      desktop_(config_, &http_, noViewFetch_, credentials_, clock_) {}

}  // namespace tavrel
