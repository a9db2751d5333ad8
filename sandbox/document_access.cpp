#include "sandbox/document_access.hpp"

namespace tavrel::sandbox {
namespace {

constexpr std::string_view kOrganisations = "organisations";

std::optional<std::string> textField(const Json& data, const char* name) {
  const auto it = data.find(name);
  if (it == data.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> ownerOf(const Json& data) {
  if (auto user = textField(data, "user_id")) return user;
  return textField(data, "userId");
}

}  // namespace

DocumentAccess::DocumentAccess(const DocumentStore& store, std::string databaseId, std::string userId)
    : store_(store), databaseId_(std::move(databaseId)), userId_(std::move(userId)) {
  for (auto& organisation : store_.organisationsOf(databaseId_, userId_))
    organisations_.insert(std::move(organisation));
}

bool DocumentAccess::createdOrganisation(const std::string& organisationId) const {
  const auto organisation = store_.get(databaseId_, kOrganisations, organisationId);
  return organisation && organisation->createdBy == userId_;
}

bool DocumentAccess::canRead(const StoredDocument& document) const {
  if (document.collectionId == kOrganisations) return isMember(document.id) || document.createdBy == userId_;
  const auto owner = ownerOf(document.data);
  const auto organisation = textField(document.data, "organisation_id");
  if (!owner && !organisation) return true;
  return (owner && *owner == userId_) || (organisation && isMember(*organisation));
}

bool DocumentAccess::canWrite(const StoredDocument& document) const {
  if (document.collectionId == kOrganisations) return document.createdBy == userId_ || isMember(document.id);
  if (const auto organisation = textField(document.data, "organisation_id"))
    return isMember(*organisation) || createdOrganisation(*organisation);
  const auto owner = ownerOf(document.data);
  return !owner || *owner == userId_;
}

}  // namespace tavrel::sandbox
