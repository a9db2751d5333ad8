// The small rules of the bridge: upload addresses, outward links, and the script that carries
// the core's messages into the page (run here in JavaScriptCore, as the page would).
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include "shell/common/file_upload.hpp"
#include "shell/desktop/desktop_channel.hpp"
#include "shell/desktop/link_opener.hpp"

// JavaScriptCore keeps a few allocations of its own for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libjavascriptcoregtk-6.0.so\n";
}

namespace tavrel {
namespace {

TEST(ParseFileUpload, TakesDecimalIdAndIndexOnly) {
  struct Case {
    std::string_view query;
    std::optional<std::pair<std::uint64_t, std::size_t>> want;
  };
  for (const auto& [query, want] : std::initializer_list<Case>{
           {"id=3&index=0", std::pair{3, 0}},
           {"index=2&id=18446744073709551615", std::pair{18446744073709551615u, 2}},
           {"id=1&index=0&id=2", std::pair{1, 0}},
           {"id=1", std::nullopt},
           {"id=&index=0", std::nullopt},
           {"id=-1&index=0", std::nullopt},
           {"id=+1&index=0", std::nullopt},
           {"id=1&index=0x1", std::nullopt},
           {"id=18446744073709551616&index=0", std::nullopt},
           {"id=1%26index=2", std::nullopt},
           {"", std::nullopt},
       }) {
    auto upload = parseFileUpload(query);
    ASSERT_EQ(upload.has_value(), want.has_value()) << query;
    if (want) {
      EXPECT_EQ(std::pair(upload->requestId, upload->index), *want) << query;
    }
  }
}

TEST(OutwardAddress, OnlyWebMailAndPhoneAddresses) {
  for (auto url :
       {"http://example.test/a", "https://portal.tavrel.test/account", "mailto:a@b.test", "tel:+4912"})
    EXPECT_TRUE(isOutwardAddress(url)) << url;
  for (auto url : {"", "http://", "https:", "javascript:alert(1)", "file:///etc/passwd",
                   "tavrel://localhost/x", "data:text/html,x", " https://example.test", "ftp://example.test"})
    EXPECT_FALSE(isOutwardAddress(url)) << url;
}

// One context for the whole program: tearing a JavaScriptCore VM down trips the sanitizers'
// type checks on the library's own shared pointers.
struct JsContext {
  JSCContext* context = shared();
  static JSCContext* shared() {
    static JSCContext* context = jsc_context_new();
    return context;
  }
  std::string evaluate(const std::string& code) {
    JSCValue* value = jsc_context_evaluate(context, code.c_str(), static_cast<gssize>(code.size()));
    char* text = jsc_value_to_string(value);
    std::string result(text);
    g_free(text);
    g_object_unref(value);
    if (JSCException* exception = jsc_context_get_exception(context))
      ADD_FAILURE() << jsc_exception_get_message(exception);
    return result;
  }
};

TEST(DeliveryScript, HandsEveryMessageOverIntactAndInOrder) {
  JsContext js;
  js.evaluate(
      "var console = { error() {} }; var window = { received: [] };"
      "window.__tavrelReceive = (m) => { window.received.push(m); if (m === 'boom') throw new Error(m); };");
  const std::vector<std::string> messages{
      R"({"type":"state","slice":"chat","value":"quote \" backslash \\ </script>"})",
      "line\nbreak\u2028separator \xF0\x9F\x98\x80", "boom", "", "after the failing one"};
  js.evaluate(deliveryScript(messages));
  ASSERT_EQ(js.evaluate("String(window.received.length)"), std::to_string(messages.size()));
  for (std::size_t i = 0; i < messages.size(); ++i)
    EXPECT_EQ(js.evaluate("window.received[" + std::to_string(i) + "]"), messages[i]) << i;
  // Before the view's bridge is up there is nobody to receive: nothing fails.
  js.evaluate("delete window.__tavrelReceive;");
  js.evaluate(deliveryScript({"lost"}));
}

TEST(DeliveryScript, ReplacesInvalidUtf8InsteadOfFailing) {
  JsContext js;
  js.evaluate("window = {}; window.__tavrelReceive = (m) => { window.last = m; };");
  js.evaluate(deliveryScript({"bad \xFF byte"}));
  EXPECT_EQ(js.evaluate("window.last"), "bad \xEF\xBF\xBD byte");
}

}  // namespace
}  // namespace tavrel
