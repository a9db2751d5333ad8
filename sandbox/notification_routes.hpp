#pragma once
// The Tavrel API's notification channels: GET /api/notifications (what the server can deliver),
// POST /api/notifications/test, GET /api/notifications/telegram/chats (refused with Telegram's
// webhook conflict while another integration holds the bot), POST
// /api/notifications/telegram/relink (takes the bot over) and POST /api/notifications/digest.
// Tests, digests and relinks are recorded in the audit log.
//
// POST /__sandbox/notifications {"email"?, "telegram"?, "telegramBot"?, "webhook"?, "chats"?,
// "forgetDigests"?} switches what the server has configured (and forgets the digests sent);
// POST /__sandbox/reset does not touch it, a test sets it itself.
#include <set>
#include <string>

#include "sandbox/audit_log.hpp"
#include "sandbox/router.hpp"
#include "sandbox/sandbox_services.hpp"

namespace tavrel::sandbox {

struct NotificationChannels {
  bool email = true;
  bool telegram = true;
  std::string telegramBot = "@TavrelSandboxBot";
  bool webhook = false;  // another integration holds the bot's updates
  Json chats = Json::array({Json{{"id", 424242}, {"title", "Sandbox chat"}, {"username", "sandbox_user"}}});
  // The days (as "YYYY-MM-DD" and user id) a digest was already sent on.
  std::set<std::string> digestsSent;
};

void addNotificationRoutes(Router& router, const SandboxServices& services, NotificationChannels& channels,
                           AuditLog& audit);

}  // namespace tavrel::sandbox
