/*
 * Reads a project's set-up into collections and attributes, and checks queries and documents
 * against them. ProjectSchema::parse builds the schema through parseAttribute and textOf, and
 * collection and attribute look entries up by id and key. The two check functions work on one
 * collection already found. A mistake in the set-up throws std::invalid_argument, while a mistake
 * in a request throws an AppwriteError with status 400.
 */
#include "sandbox/collection_schema.hpp"

#include <algorithm>
#include <stdexcept>

#include "sandbox/appwrite_error.hpp"
#include "sandbox/shipped_appwrite_setup.hpp"

namespace tavrel::sandbox {
namespace {

// Attributes every document has, which queries may name.
constexpr std::string_view kSystemAttributes[] = {"$id", "$createdAt", "$updatedAt"};

AppwriteError invalidStructure(const std::string& detail) {
  return AppwriteError(400, "document_invalid_structure", "Invalid document structure: " + detail);
}

// Judges one value, or one item of an array attribute. The length of a text is counted in bytes
// and may equal the size: with size 3, "abc" fits and "abcd" does not. An integer also fits a
// double attribute, but 3.0 does not fit an integer one.
bool fitsType(const AttributeSchema& attribute, const Json& value) {
  if (attribute.type == "string")
    return value.is_string() &&
           static_cast<std::int64_t>(value.get_ref<const std::string&>().size()) <= attribute.size;
  if (attribute.type == "integer") return value.is_number_integer();
  if (attribute.type == "double") return value.is_number();
  if (attribute.type == "boolean") return value.is_boolean();
  return false;
}

std::string typeText(const AttributeSchema& attribute) {
  if (attribute.type == "string")
    return "a valid string and no longer than " + std::to_string(attribute.size) + " chars";
  return "a valid " + attribute.type;
}

// Null stands for "no value": an optional attribute takes it, array or not, and a required one
// refuses it.
void checkValue(const AttributeSchema& attribute, const Json& value) {
  if (value.is_null()) {
    if (attribute.required) throw invalidStructure("Missing required attribute \"" + attribute.key + "\"");
    return;
  }
  // An empty array fits, even for a required attribute, because there is no item to fail. A null
  // inside an array does not fit, since fitsType knows no type that takes it.
  const bool fits =
      attribute.array
          ? value.is_array() && std::all_of(value.begin(), value.end(),
                                            [&](const Json& item) { return fitsType(attribute, item); })
          : fitsType(attribute, value);
  if (!fits)
    throw invalidStructure("Attribute \"" + attribute.key + "\" has invalid type. Value must be " +
                           typeText(attribute));
}

// Missing, not a text and empty all count as the same mistake, so ids, keys and types read through
// here are never empty.
std::string textOf(const Json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
    throw std::invalid_argument(std::string("every entry needs a text \"") + name + "\"");
  return it->get<std::string>();
}

AttributeSchema parseAttribute(const Json& description) {
  if (!description.is_object()) throw std::invalid_argument("an attribute must be an object");
  AttributeSchema attribute{textOf(description, "key"), textOf(description, "type")};
  attribute.required = description.value("required", false);
  attribute.array = description.value("array", false);
  if (attribute.type == "string") {
    // A string without a size gets 0 here and is refused just below, so fitsType can rely on a
    // positive limit. The other types carry no size check.
    attribute.size = description.value("size", std::int64_t{0});
    if (attribute.size <= 0)
      throw std::invalid_argument("string attribute " + attribute.key + " needs a size");
  } else if (attribute.type != "integer" && attribute.type != "double" && attribute.type != "boolean") {
    throw std::invalid_argument("attribute " + attribute.key + " has an unknown type");
  }
  return attribute;
}

}  // namespace

// The pointer leads into the attributes vector, so it holds only while the collection lives and
// that vector is not changed. With a repeated key the first entry wins.
const AttributeSchema* CollectionSchema::attribute(std::string_view key) const {
  const auto it = std::find_if(attributes.begin(), attributes.end(),
                               [&](const AttributeSchema& attribute) { return attribute.key == key; });
  return it == attributes.end() ? nullptr : &*it;
}

ProjectSchema ProjectSchema::parse(const Json& description) {
  // The key is asked for with contains first, because reading a missing key from a constant Json
  // object with [] is not allowed.
  if (!description.is_object() || !description.contains("collections") ||
      !description["collections"].is_array())
    throw std::invalid_argument("the set-up needs a \"collections\" list");
  ProjectSchema schema;
  for (const auto& entry : description["collections"]) {
    if (!entry.is_object()) throw std::invalid_argument("a collection must be an object");
    CollectionSchema collection{textOf(entry, "$id")};
    // Entries that are not texts are skipped here, unlike attributes, where a bad entry stops the
    // whole set-up.
    for (const auto& permission : entry.value("$permissions", Json::array()))
      if (permission.is_string()) collection.permissions.push_back(permission.get<std::string>());
    collection.documentSecurity = entry.value("documentSecurity", false);
    for (const auto& attribute : entry.value("attributes", Json::array()))
      collection.attributes.push_back(parseAttribute(attribute));
    schema.collections_.push_back(std::move(collection));
  }
  return schema;
}

const ProjectSchema& ProjectSchema::shipped() {
  // Parsed once, on the first call, and shared from then on, so pointers returned by its
  // collection method stay valid until the program ends. If parsing throws, the next call tries
  // again.
  static const ProjectSchema schema = parse(Json::parse(kShippedAppwriteSetup));
  return schema;
}

const CollectionSchema* ProjectSchema::collection(std::string_view id) const {
  const auto it = std::find_if(collections_.begin(), collections_.end(),
                               [&](const CollectionSchema& collection) { return collection.id == id; });
  return it == collections_.end() ? nullptr : &*it;
}

// Filters and orders are checked alike, and the first unknown name throws. An entry without an
// attribute name passes, and so do the system attributes, which are not part of the collection's
// own list.
void checkQueryAttributes(const CollectionSchema& collection, const DocumentQuery& query) {
  const auto check = [&](const std::string& attribute) {
    if (attribute.empty() || collection.attribute(attribute) ||
        std::find(std::begin(kSystemAttributes), std::end(kSystemAttributes), attribute) !=
            std::end(kSystemAttributes))
      return;
    throw AppwriteError(400, "general_query_invalid",
                        "Invalid query: Attribute not found in schema: " + attribute);
  };
  for (const auto& filter : query.filters) check(filter.attribute);
  for (const auto& order : query.orders) check(order.attribute);
}

// First checks each field that was sent, then, for a whole document, that no required one is
// absent. With a required "title", {} passes when whole is false and fails when it is true, while
// {"title":null} fails both times because checkValue refuses it.
void checkDocumentData(const CollectionSchema& collection, const Json& data, bool whole) {
  for (const auto& [key, value] : data.items()) {
    const auto* attribute = collection.attribute(key);
    // System attributes are unknown here too: a query may name "$id", but data that holds it is
    // refused, so such keys must be taken out before the call.
    if (!attribute) throw invalidStructure("Unknown attribute: \"" + key + "\"");
    checkValue(*attribute, value);
  }
  if (!whole) return;
  for (const auto& attribute : collection.attributes)
    if (attribute.required && !data.contains(attribute.key))
      throw invalidStructure("Missing required attribute \"" + attribute.key + "\"");
}

}  // namespace tavrel::sandbox
