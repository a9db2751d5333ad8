/*
 * Pins down small rules that stand alone: which addresses may be requested, how queries are
 * encoded, how stored settings and JSON text are read, how ids are formed and which failure
 * messages are shown. The tests are mostly tables of input and expected result, each row labelled
 * in the failure output. They share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "core/app/config.hpp"
#include "core/services/api_error.hpp"
#include "core/services/failure_text.hpp"
#include "core/base/json_text.hpp"
#include "core/services/http_allowlist.hpp"
#include "core/services/setting_documents.hpp"
#include "core/services/unique_id.hpp"
#include "core/services/url_encoding.hpp"

namespace tavrel {
namespace {

TEST(HttpAllowlist, AllowsOnlyHttpsOnTheListedAuthorities) {
  const HttpAllowlist list({"https://api.tavrel.test/**", "https://127.0.0.1:47443/**"});
  struct Case {
    const char* url;
    bool allowed;
  };
  // Scheme, host and port must all match, and letter case in the first two does not count. An
  // address without a port means 443, so it misses the 47443 entry. In the rows with an @ the real
  // host is what follows it, and a listed address inside a query counts for nothing.
  for (auto [url, allowed] : std::initializer_list<Case>{
           {"https://api.tavrel.test/api/settings?x=1", true},
           {"HTTPS://API.tavrel.test/", true},
           {"https://api.tavrel.test", true},
           {"https://127.0.0.1:47443/v1/account", true},
           {"http://api.tavrel.test/api", false},
           {"https://127.0.0.1:47444/v1", false},
           {"https://127.0.0.1/v1", false},
           {"https://api.tavrel.test.evil.test/", false},
           {"https://api.tavrel.test@evil.test/", false},
           {"https://evil.test/?https://api.tavrel.test/", false},
           {"https://api.tavrel.test\\@evil.test/", false},
           {"", false},
       })
    EXPECT_EQ(list.allows(url), allowed) << url;
}

TEST(Config, AllowlistHoldsTheThreeHosts) {
  Config config;
  config.apiUrl = "https://api.tavrel.test/api";
  config.appwriteEndpoint = "https://cloud.appwrite.test/v1";
  config.portalUrl = "https://app.tavrel.test";
  EXPECT_EQ(config.allowlist().patterns(),
            (std::vector<std::string>{"https://api.tavrel.test/**", "https://cloud.appwrite.test/**",
                                      "https://app.tavrel.test/**"}));
}

TEST(PercentEncode, EncodesLikeEncodeUriComponent) {
  // Encoding works on UTF-8 bytes, so é becomes two escapes, C3 and A9.
  EXPECT_EQ(percentEncode("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
  EXPECT_EQ(percentEncode("AZaz09-_.!~*'()"), "AZaz09-_.!~*'()");
  // Name and value are both encoded, but the = that joins them stays.
  EXPECT_EQ(buildQuery({{"queries[0]", "{\"method\":\"limit\"}"}}),
            "queries%5B0%5D=%7B%22method%22%3A%22limit%22%7D");
}

TEST(ParseSettingValue, DecodesTextOrTakesTheValue) {
  struct Case {
    json document;
    json want;
  };
  const json fallback = "fallback";
  // Text is decoded as JSON, so "false" and false give the same result. Text that does not parse,
  // null and a missing member all give the fallback. Braces around key and value pairs build a
  // JSON object here, which is why the list is spelt json::array.
  for (const auto& [document, want] : std::vector<Case>{
           {json{{"setting_value", "[1,2]"}}, json::array({1, 2})},
           {json{{"setting_value", "not json"}}, fallback},
           {json{{"setting_value", false}}, false},
           {json{{"setting_value", "false"}}, false},
           {json{{"setting_value", json::object({{"a", 1}})}}, json{{"a", 1}}},
           {json{{"setting_value", nullptr}}, fallback},
           {json{{"other", 1}}, fallback},
       })
    EXPECT_EQ(parseSettingValue(&document, fallback), want) << document.dump();
  // A null pointer stands for no document at all.
  EXPECT_EQ(parseSettingValue(nullptr, fallback), fallback);
}

std::string nestedArrays(std::size_t depth, std::string_view inside = "") {
  return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

// A document nested deeper than the bound is refused as if it were not JSON, however deep (a
// value that deep overflows the stack when it is copied or written); brackets inside texts are
// not nesting.
TEST(ParseJson, RefusesDocumentsNestedTooDeep) {
  // The innermost value is the number 1, wrapped 128 times, so this text sits exactly at the
  // bound.
  std::string records = "1";
  for (int i = 0; i < 128; ++i) records = "{\"a\":" + records + "}";
  // The real depth is 1. The escaped quote must not end the text, or the 500 braces after it would
  // count as nesting.
  const std::string quoted = "[\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"]";
  struct Case {
    std::string_view name;
    std::string text;
    bool read;
  };
  // The bound is 128 levels, with arrays and records counted together: 128 records inside one
  // array make 129. Closed siblings do not add up, but the array around them counts, so
  // "[[1],[2]," followed by 128 levels is refused.
  for (const auto& c : std::initializer_list<Case>{
           {"128 arrays", nestedArrays(128, "1"), true},
           {"129 arrays", nestedArrays(129, "1"), false},
           {"129 empty arrays", nestedArrays(129), false},
           {"128 records", records, true},
           {"129 records", "[" + records + "]", false},
           {"deep after shallow siblings", "[[1],[2]," + nestedArrays(128) + "]", false},
           {"brackets and an escaped quote inside a text", quoted, true},
           {"100000 levels", nestedArrays(100000), false},
           {"100000 levels, unclosed", std::string(100000, '['), false},
       }) {
    const auto value = parseJson(c.text);
    EXPECT_EQ(value.has_value(), c.read) << c.name;
    // An accepted document must also have the same content as the library's own parse.
    if (value) {
      EXPECT_EQ(toJsonText(*value), toJsonText(json::parse(c.text))) << c.name;
    }
  }
}

TEST(UniqueId, IsTimeThenRandomHex) {
  ManualClock clock(0x65a1b2c3LL * 1000 + 0x3e7);  // 999 ms into the second
  std::mt19937_64 random(7);
  const auto a = uniqueId(clock, random);
  const auto b = uniqueId(clock, random);
  // The seconds take eight hex digits and the 999 ms follow as 3e7, padded to 003e7. Seven random
  // digits complete the id; they alone tell a from b, because the clock stands still between the
  // calls.
  EXPECT_TRUE(std::regex_match(a, std::regex("65a1b2c3003e7[0-9a-f]{7}"))) << a;
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST(FailureText, OnlyTheServicesAndReadersOwnMessagesReachTheUser) {
  struct Case {
    std::exception_ptr failure;
    std::string_view want;
  };
  // An ApiError without a message falls back too, as there is nothing to show. The last rows cover
  // a thrown value that is no std::exception and a null pointer, which must not be rethrown.
  for (const auto& [failure, want] : std::initializer_list<Case>{
           {std::make_exception_ptr(ApiError("Invalid credentials", 401)), "Invalid credentials"},
           {std::make_exception_ptr(ApiError("", 500)), "fallback"},
           {std::make_exception_ptr(ShownFailure("This file has too many columns to read.")),
            "This file has too many columns to read."},
           {std::make_exception_ptr(std::runtime_error("[json.exception.type_error.302]")), "fallback"},
           {std::make_exception_ptr(HttpError(HttpError::Kind::Network, "Failed to fetch")), "fallback"},
           {std::make_exception_ptr(42), "fallback"},
           {nullptr, "fallback"},
       })
    EXPECT_EQ(failureText(failure, "fallback"), want) << want;
}

}  // namespace
}  // namespace tavrel
