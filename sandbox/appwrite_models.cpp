/*
 * Maps stored records to the JSON a client reads. Times go through appwriteDate, and fields the
 * records do not hold are filled with fixed values, so that a client finds every key it expects.
 * Users and sessions have a fixed set of keys, while a document's keys also depend on its data.
 */
#include "sandbox/appwrite_models.hpp"

#include "sandbox/time_text.hpp"

namespace tavrel::sandbox {

// "registration" repeats the creation time. Empty lists and objects are written out as
// Json::array() and Json::object(), since a default Json value would be sent as null.
Json userModel(const UserRecord& user) {
  return Json{{"$id", user.id},
              {"$createdAt", appwriteDate(user.createdMs)},
              {"$updatedAt", appwriteDate(user.updatedMs)},
              {"name", user.name},
              {"registration", appwriteDate(user.createdMs)},
              {"status", true},
              {"labels", Json::array()},
              {"passwordUpdate", appwriteDate(user.passwordUpdateMs)},
              {"email", user.email},
              {"phone", ""},
              {"emailVerification", false},
              {"phoneVerification", false},
              {"mfa", false},
              {"targets", Json::array()},
              {"prefs", Json::object()},
              {"accessedAt", appwriteDate(user.accessedMs)}};
}

// The record gives only the ids, the email and two times, so "$updatedAt" repeats the creation
// time. "secret" is sent empty, so a client cannot learn the session's secret from this model.
Json sessionModel(const SessionRecord& session) {
  return Json{{"$id", session.id},
              {"$createdAt", appwriteDate(session.createdMs)},
              {"$updatedAt", appwriteDate(session.createdMs)},
              {"userId", session.userId},
              {"expire", appwriteDate(session.expireMs)},
              {"provider", "email"},
              {"providerUid", session.email},
              {"providerAccessToken", ""},
              {"providerAccessTokenExpiry", ""},
              {"providerRefreshToken", ""},
              {"ip", "127.0.0.1"},
              {"osCode", ""},
              {"osName", ""},
              {"osVersion", ""},
              {"clientType", ""},
              {"clientCode", ""},
              {"clientName", ""},
              {"clientVersion", ""},
              {"clientEngine", ""},
              {"clientEngineVersion", ""},
              {"deviceName", ""},
              {"deviceBrand", ""},
              {"deviceModel", ""},
              {"countryCode", "--"},
              {"countryName", "Unknown"},
              {"current", true},
              {"factors", Json::array({"password"})},
              {"secret", ""},
              {"mfaUpdatedAt", ""}};
}

Json documentModel(const StoredDocument& document) {
  Json model{{"$id", document.id},
             {"$collectionId", document.collectionId},
             {"$databaseId", document.databaseId},
             {"$createdAt", appwriteDate(document.createdMs)},
             {"$updatedAt", appwriteDate(document.updatedMs)},
             {"$permissions", document.permissions}};
  // The system fields are set first and stored names starting with "$" are skipped, so data cannot
  // overwrite them: {"$id":"x","title":"A"} adds "title" and leaves "$id" as document.id.
  for (const auto& [name, value] : document.data.items())
    if (!name.starts_with('$')) model[name] = value;
  return model;
}

}  // namespace tavrel::sandbox
