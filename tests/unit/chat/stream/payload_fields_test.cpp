/*
 * Reads the same payloads with PayloadFields and with the general JSON parser, and requires equal
 * results. Both sides are reduced to a Fields value, or to nothing when the payload is refused. No
 * expected texts are written down, so the parser's behaviour is the reference and a new payload
 * needs only one more row.
 */
#include "core/chat/stream/payload_fields.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tavrel {
namespace {

struct Fields {
  std::string type, event, content, answer;
  // Lets the optionals be compared: two refusals are equal, but a refusal differs from an accepted
  // payload with four empty texts, such as an empty object.
  bool operator==(const Fields&) const = default;
};

// What the general parser makes of the payload: nothing when it is not JSON.
std::optional<Fields> parsedFields(std::string_view payload) {
  const auto value = parseJson(payload);
  if (!value) return std::nullopt;
  // A missing key and a value that is not a string both give "". The checks run in this order
  // because indexing a const value needs an object that holds the key.
  auto text = [&](const char* key) {
    return value->is_object() && value->contains(key) && (*value)[key].is_string()
               ? (*value)[key].get<std::string>()
               : "";
  };
  return Fields{text("type"), text("event"), text("content"), text("answer")};
}

// The texts are copied into strings, so the result does not depend on the local scanner that is
// gone after the return.
std::optional<Fields> scannedFields(std::string_view payload) {
  PayloadFields fields;
  if (!fields.read(payload)) return std::nullopt;
  auto text = [&](PayloadFields::Field f) { return std::string(fields.text(f)); };
  return Fields{text(PayloadFields::Type), text(PayloadFields::Event), text(PayloadFields::Content),
                text(PayloadFields::Answer)};
}

// The flat-object scanner must agree with the general parser on every payload, JSON or not.
TEST(PayloadFields, AgreesWithTheJsonParser) {
  // 400 digits lie beyond the range of a double, whose largest value has 309, so a number nobody
  // asked for can still decide whether the payload is accepted.
  const std::string longNumber = "{\"n\":" + std::string(400, '9') + ",\"content\":\"x\"}";
  for (std::string_view payload : std::initializer_list<std::string_view>{
           std::string_view(longNumber),
           R"({"type":"token","content":"Hello"})",
           R"({ "content" : "a \"quoted\" \\ back\/slash\n\t\r\b\f" , "type":"delta" })",
           R"({"content":"long enough to be read eight bytes at a time, \"twice\" over"})",
           R"({"content":"caf\u00e9 \ud83d\ude00"})",
           R"({"content":"lone \ud83d"})",
           R"({"content":"bad \x escape"})",
           "{\"content\":\"raw\ttab\"}",
           R"({"answer":"a","answer":"b"})",
           R"({"answer":"a","answer":7})",
           R"({"type":{"nested":"token"},"event":"token"})",
           R"({"content":["a"],"answer":null,"type":true})",
           R"({"n":-0.5,"m":0,"k":12,"t":false,"u":null})",
           R"({"n":01})",
           R"({"n":1.})",
           R"({"n":-})",
           R"({"n":1e5,"content":"e"})",
           R"({"n":1e400})",
           R"({"n":123456789012345678901234567890})",
           R"({"n":tru})",
           R"({"n":nulll})",
           R"({"a":1,})",
           R"({"a" 1})",
           R"({,})",
           R"({})",
           R"({"content":"x"} trailing)",
           R"({"content":"unterminated)",
           R"("just text")",
           R"(["type","token"])",
           "42",
           "",
           "{\"content\":\"na\xC3\xAFve\"}",
       })
    EXPECT_EQ(scannedFields(payload), parsedFields(payload)) << payload;
}

}  // namespace
}  // namespace tavrel
