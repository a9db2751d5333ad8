/*
 * Lists and stores settings that belong to a user, an organisation or both. apiRoute supplies the
 * Caller, and each request builds a SettingsAccess from it to decide which scopes are open.
 * Listing checks twice, first the scope asked for and then each document found, while storing
 * checks the scope once, just before the write. Requests name their fields in the style of userId,
 * whereas the documents sent back use user_id.
 */
#include "sandbox/settings_routes.hpp"

#include <set>

#include "sandbox/api_gate.hpp"
#include "sandbox/time_text.hpp"

namespace tavrel::sandbox {
namespace {

Json nullable(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json();
}

// A scope part that is not set appears as null rather than being left out, and setting_value is
// the stored text, not parsed JSON.
Json settingModel(const SettingDocument& document) {
  return Json{{"$id", document.id},
              {"user_id", nullable(document.scope.userId)},
              {"organisation_id", nullable(document.scope.organisationId)},
              {"setting_key", document.key},
              {"setting_value", document.valueText},
              {"$createdAt", appwriteDate(document.createdMs)},
              {"$updatedAt", appwriteDate(document.updatedMs)}};
}

// Makes an empty parameter, as in "?userId=", count as absent instead of as a filter on an empty
// id.
std::optional<std::string> nonEmpty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

// What the caller may touch: their own user scope and the organisations they belong to.
class SettingsAccess {
 public:
  // The organisations are read once, here, so one instance judges a whole request by the same
  // memberships.
  SettingsAccess(const SandboxServices& services, const Caller& caller) : userId_(caller.userId) {
    for (auto& organisation : services.documents.organisationsOf(services.options.databaseId, caller.userId))
      organisations_.insert(std::move(organisation));
  }
  // A part that is not set passes, and when both are set both must pass. A scope with neither is
  // therefore allowed, so callers have to deal with that case themselves.
  bool allows(const SettingScope& scope) const {
    return (!scope.userId || *scope.userId == userId_) &&
           (!scope.organisationId || organisations_.contains(*scope.organisationId));
  }

 private:
  std::string userId_;
  std::set<std::string> organisations_;
};

Response forbidden() {
  return apiError(http::status::forbidden, "Forbidden", "forbidden");
}

std::optional<std::size_t> parseLimit(const std::string& text) {
  // Nine digits at most keep std::stoul within range; signs, spaces and fractions are refused as
  // non-digits.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return static_cast<std::size_t>(std::stoul(text));
}

Response listSettings(const SandboxServices& services, const Request& request, const Caller& caller) {
  const SettingsFilter filter{nonEmpty(request.query("userId")), nonEmpty(request.query("organisationId")),
                              nonEmpty(request.query("settingKey")),
                              nonEmpty(request.query("keyStartsWith"))};
  std::size_t limit = 0;  // 0: all
  if (const auto text = nonEmpty(request.query("limit"))) {
    const auto parsed = parseLimit(*text);
    if (!parsed) return apiError(http::status::bad_request, "limit must be a whole number", "invalid_limit");
    limit = *parsed;
  }
  const SettingsAccess access(services, caller);
  // Asking outright for another user or a foreign organisation gives 403. A filter without ids
  // passes, and the loop below then narrows the result to what the caller may see.
  if (!access.allows({filter.userId, filter.organisationId})) return forbidden();
  Json documents = Json::array();
  std::size_t total = 0;
  for (const auto& document : services.settings.list(filter)) {
    if (!access.allows(document.scope)) continue;
    // Counted before the limit applies: with limit=2 and five permitted documents, two are
    // returned and total is 5.
    ++total;
    if (limit == 0 || documents.size() < limit) documents.push_back(settingModel(document));
  }
  return Response::json(http::status::ok, Json{{"documents", std::move(documents)}, {"total", total}});
}

Response upsertSetting(const SandboxServices& services, const Request& request, const Caller& caller) {
  const auto body = parseBody(request.body());
  if (!body.is_object())
    return apiError(http::status::bad_request, "The body must be a JSON object", "invalid_body");
  SettingScope scope;
  // Runs the same checks for both ids, writing through target into scope; null and empty ids leave
  // that part unset.
  for (auto [name, target] :
       {std::pair{"userId", &scope.userId}, std::pair{"organisationId", &scope.organisationId}}) {
    const auto it = body.find(name);
    if (it == body.end() || it->is_null()) continue;
    if (!it->is_string())
      return apiError(http::status::bad_request, std::string(name) + " must be a string", "invalid_scope");
    *target = nonEmpty(it->get<std::string>());
  }
  const auto key = body.find("settingKey");
  if (key == body.end() || !key->is_string() || key->get<std::string>().empty())
    return apiError(http::status::bad_request, "settingKey is required", "missing_key");
  // Must come before the access check, which would let an empty scope through.
  if (!scope.userId && !scope.organisationId)
    return apiError(http::status::bad_request, "A user or organisation id is required", "missing_scope");
  if (!SettingsAccess(services, caller).allows(scope)) return forbidden();
  // A missing settingValue is stored as null and not refused.
  const auto value = body.value("settingValue", Json());
  const auto document = services.settings.upsert(scope, key->get<std::string>(), toText(value));
  return Response::json(http::status::ok, Json{{"document", settingModel(document)}});
}

}  // namespace

// The handlers keep a reference to services, which must therefore outlive the router.
void addSettingsRoutes(Router& router, const SandboxServices& services) {
  router.add(http::verb::get, "/api/settings",
             apiRoute(services, [&services](Request& request, const Caller& caller) {
               return listSettings(services, request, caller);
             }));
  router.add(http::verb::post, "/api/settings",
             apiRoute(services, [&services](Request& request, const Caller& caller) {
               return upsertSetting(services, request, caller);
             }));
}

}  // namespace tavrel::sandbox
