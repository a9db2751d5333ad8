/*
 * Reads and writes settings through the client's /settings endpoint. getSetting narrows
 * settingsList to one document and decodes it with parseSettingValue, while setSetting checks the
 * scope before handing over to settingsUpsert. Lenient reads turn an ApiError into an empty list,
 * which getSetting then answers with the fallback.
 */
#include "core/services/setting_documents.hpp"

#include "core/services/url_encoding.hpp"

namespace tavrel {
namespace {

// An empty id counts as missing, so it is neither sent as a filter nor accepted as a scope.
bool present(const std::optional<std::string>& value) {
  return value && !value->empty();
}

}  // namespace

Task<json> settingsList(ServiceClient& client, SettingsFilter filter, bool strict) {
  std::vector<std::pair<std::string, std::string>> query;
  if (present(filter.userId)) query.emplace_back("userId", *filter.userId);
  if (present(filter.organisationId)) query.emplace_back("organisationId", *filter.organisationId);
  if (present(filter.settingKey)) query.emplace_back("settingKey", *filter.settingKey);
  if (present(filter.keyStartsWith)) query.emplace_back("keyStartsWith", *filter.keyStartsWith);
  if (filter.limit != 0) query.emplace_back("limit", std::to_string(filter.limit));
  try {
    auto response = co_await client.apiGet("/settings?" + buildQuery(query));
    // find is used on an object only; another kind of answer ends as an empty array.
    auto documents = response.is_object() ? response.find("documents") : response.end();
    if (response.is_object() && documents != response.end() && documents->is_array()) co_return *documents;
    co_return json::array();
  } catch (const ApiError&) {
    if (strict) throw;
  }
  co_return json::array();
}

Task<json> settingsUpsert(ServiceClient& client, SettingScope scope, std::string settingKey,
                          json settingValue) {
  json body = json::object();
  if (present(scope.userId)) body["userId"] = *scope.userId;
  if (present(scope.organisationId)) body["organisationId"] = *scope.organisationId;
  body["settingKey"] = std::move(settingKey);
  body["settingValue"] = std::move(settingValue);
  auto response = co_await client.apiPost("/settings", std::move(body));
  // An answer without a document gives null; an ApiError from the call goes to the caller.
  if (response.is_object() && response.contains("document")) co_return response["document"];
  co_return json();
}

json parseSettingValue(const json* document, const json& fallback) {
  if (!document || !document->is_object()) return fallback;
  auto it = document->find("setting_value");
  if (it == document->end() || it->is_null()) return fallback;
  if (!it->is_string()) return *it;
  // A string is decoded as JSON text: `true` gives the boolean, while a bare `dark` does not parse
  // and gives the fallback.
  auto decoded = parseJson(it->get_ref<const std::string&>());
  return decoded ? std::move(*decoded) : fallback;
}

Task<json> getSetting(ServiceClient& client, std::string key, SettingScope scope, json fallback,
                      bool strict) {
  // The values follow the field order of SettingsFilter; the final 1 is the limit, since only the
  // first document is read.
  SettingsFilter filter{scope.userId, scope.organisationId, std::move(key), std::nullopt, 1};
  auto documents = co_await settingsList(client, std::move(filter), strict);
  if (documents.empty()) co_return fallback;
  co_return parseSettingValue(&documents.front(), fallback);
}

Task<void> setSetting(ServiceClient& client, std::string key, json value, SettingScope scope) {
  if (!present(scope.userId) && !present(scope.organisationId))
    throw ApiError("A user or organisation id is required", 400);
  co_await settingsUpsert(client, std::move(scope), std::move(key), std::move(value));
}

}  // namespace tavrel
