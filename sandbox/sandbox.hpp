#pragma once
// One tavrel-sandbox: its data folder (certificates, database), its stores and its routes,
// served over HTTPS on loopback.
#include <boost/asio/ssl/context.hpp>

#include "core/platform/clock.hpp"
#include "sandbox/agent_backend.hpp"
#include "sandbox/https_server.hpp"
#include "sandbox/human_check_tokens.hpp"
#include "sandbox/notification_routes.hpp"
#include "sandbox/registration_agent.hpp"
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"
#include "sandbox/tls_certificates.hpp"
#include "sandbox/usage_store.hpp"

namespace tavrel::sandbox {

class Sandbox {
 public:
  // Opens (or creates) the data folder. Throws on a folder it cannot use.
  Sandbox(asio::io_context& io, SandboxOptions options);

  // Binds 127.0.0.1 and starts serving; returns the port. The human-check stand-in's plain-HTTP
  // port is a free one (humanCheckPort()).
  unsigned short start();
  unsigned short humanCheckPort() const { return humanCheckPort_; }
  void stop();
  void seedDemo(const std::string& password);

  const SandboxOptions& options() const { return options_; }
  const TlsFiles& tlsFiles() const { return tls_; }

 private:
  Task<Response> handle(Request& request);
  Task<Response> answer(Request& request);
  Task<Response> answerHumanCheck(Request& request);

  SandboxOptions options_;
  RealClock clock_;
  TlsFiles tls_;
  asio::ssl::context tlsContext_;
  SqliteDatabase db_;
  AccountStore accounts_;
  JwtSigner jwts_;
  AppwriteAuth auth_;
  DocumentStore documents_;
  SettingsStore settings_;
  InsightStore insights_;
  FaultScripts scripts_;
  RequestLog requests_;
  WriteRateLimit rateLimits_;
  AbuseLimits abuseLimits_;
  SandboxServices services_;
  HumanCheckTokens humanChecks_;
  RegistrationAgent registrationAgent_;
  UsageStore usage_;
  AgentBackend agentBackend_;
  NotificationChannels notificationChannels_;
  Router router_;
  HttpsServer server_;
  Router humanCheckRouter_;
  HttpsServer humanCheckServer_;
  unsigned short humanCheckPort_ = 0;
};

}  // namespace tavrel::sandbox
