/*
 * Decides what one caller may do with the documents of one collection. The constructor loads the
 * caller's organisation ids once; the permission checks then run from allows through grants and
 * hasRole on strings such as read("any"). Apart from that, mayHold judges a document by its
 * fields, so a write that passes one check can still fail the other. The object keeps references
 * to the store and the collection, which must outlive it.
 */
#include "sandbox/document_access.hpp"

#include "sandbox/appwrite_error.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kOrganisations = "organisations";

std::optional<std::string> textField(const Json& data, const char* name) {
  const auto it = data.find(name);
  if (it == data.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// `action("role")` split into its two parts; nothing for text of another form.
std::optional<std::pair<std::string_view, std::string_view>> splitPermission(std::string_view permission) {
  const auto open = permission.find("(\"");
  // For read("any"), open is 4 and the role is the 3 characters from position 6. The length test
  // refuses read("), where one quote would serve as both ends and the role length would wrap below
  // zero.
  if (open == std::string_view::npos || permission.size() < open + 4 || !permission.ends_with("\")"))
    return std::nullopt;
  return std::pair{permission.substr(0, open), permission.substr(open + 2, permission.size() - open - 4)};
}

}  // namespace

DocumentAccess::DocumentAccess(const DocumentStore& store, const CollectionSchema& collection,
                               std::string databaseId, std::string userId)
    : store_(store), collection_(collection), databaseId_(std::move(databaseId)), userId_(std::move(userId)) {
  for (auto& organisation : store_.organisationsOf(databaseId_, userId_))
    organisations_.insert(std::move(organisation));
}

bool DocumentAccess::hasRole(std::string_view role) const {
  return role == "any" || role == "users" || role == "user:" + userId_;
}

bool DocumentAccess::grants(const std::vector<std::string>& permissions, std::string_view action) const {
  for (const auto& permission : permissions) {
    const auto parts = splitPermission(permission);
    if (!parts || !hasRole(parts->second)) continue;
    // A write permission stands for create, update and delete but not for read.
    if (parts->first == action || (parts->first == "write" && action != "read")) return true;
  }
  return false;
}

// The collection's grant is enough on its own; the document's list can only add rights, and counts
// only while documentSecurity is on.
bool DocumentAccess::allows(const StoredDocument& document, std::string_view action) const {
  if (grants(collection_.permissions, action)) return true;
  if (!collection_.documentSecurity) return false;
  std::vector<std::string> own;
  for (const auto& permission : document.permissions)
    if (permission.is_string()) own.push_back(permission.get<std::string>());
  return grants(own, action);
}

void DocumentAccess::checkGrantable(const Json& permissions) const {
  for (const auto& permission : permissions) {
    const auto& text = permission.get_ref<const std::string&>();
    const auto parts = splitPermission(text);
    if (!parts)
      throw invalidArgument("Invalid `permissions` param: Permission \"" + text + "\" is not valid");
    if (!hasRole(parts->second))
      throw AppwriteError(401, "user_unauthorized",
                          "Permissions must be one of: (any, users, user:" + userId_ + ", user:" + userId_ +
                              "/unverified, users/unverified)");
  }
}

// Goes by the recorded createdBy, so that the creator of a new organisation can write its first
// membership before being a member.
bool DocumentAccess::createdOrganisation(const std::string& organisationId) const {
  const auto organisation = store_.get(databaseId_, kOrganisations, organisationId);
  return organisation && organisation->createdBy == userId_;
}

bool DocumentAccess::mayHold(const StoredDocument& document) const {
  if (document.collectionId == kOrganisations) return true;
  // A text organisation_id settles the matter and user_id is not looked at. Without one, user_id
  // counts, then userId, and a document with neither passes.
  if (const auto organisation = textField(document.data, "organisation_id"))
    return isMember(*organisation) || createdOrganisation(*organisation);
  auto owner = textField(document.data, "user_id");
  if (!owner) owner = textField(document.data, "userId");
  return !owner || *owner == userId_;
}

}  // namespace tavrel::sandbox
