/*
 * Checks how a chat message becomes the JSON its view draws. messageView hands over a user's words
 * as plain text and an assistant's Markdown as rendered HTML, next to the sources, the error flag,
 * the rich response and the dataset card. messageFooter writes the line with tokens and seconds
 * that an assistant's message carries.
 */
#include "core/chat/answer/message_view.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(MessageFooter, ShowsTokensAndSeconds) {
  struct Case {
    json usage;
    std::optional<double> elapsedMs;
    std::string_view locale, footer;
  };
  // Each half of the footer is left out on its own when its value is zero, missing or not a
  // number, so the string "42" leaves just "1.2s". The dot stands only between two halves. The
  // locale changes the token count but not the decimal point of the seconds, and 50 ms is 0.05 s,
  // which rounds up to 0.1s.
  for (const auto& [usage, elapsedMs, locale, footer] : std::initializer_list<Case>{
           {{{"totalTokens", 1234}}, 2500, "en-US", "1,234 tokens · 2.5s"},
           {{{"totalTokens", 1234}}, 2500, "de-DE", "1.234 tokens · 2.5s"},
           {{{"totalTokens", 0}}, 0, "en-US", ""},
           {nullptr, std::nullopt, "en-US", ""},
           {{{"totalTokens", 42}}, std::nullopt, "en-US", "42 tokens"},
           {{{"totalTokens", "42"}}, 1234, "en-US", "1.2s"},
           {json::array(), 50, "en-US", "0.1s"},
           {{{"totalTokens", 7}}, 0, "en-US", "7 tokens"},
       })
    EXPECT_EQ(messageFooter(usage, elapsedMs, locale), footer) << usage.dump();
}

ChatMessage message(std::string role, std::string content) {
  ChatMessage m;
  m.role = std::move(role);
  m.content = std::move(content);
  return m;
}

TEST(MessageView, RendersOnlyTheAssistantsMarkdown) {
  auto user = message("user", "<b>hi</b> **there**\n  <img src=x onerror=alert(1)>");
  // The tokens are set so that the empty footer below proves something: a user's message shows
  // none even when it has a usage.
  user.usage = {{"totalTokens", 10}};
  user.sources = {{{"name", "<script>x</script>"}}};
  const auto userView = messageView(user, "en-US");
  // The user's words go to the view as text (it escapes them), never as HTML.
  EXPECT_FALSE(userView.contains("html"));
  EXPECT_EQ(userView["text"], user.content);
  EXPECT_EQ(userView["footer"], "");
  EXPECT_EQ(userView["sources"], (json{{{"name", "<script>x</script>"}}}));

  // The script links come in two spellings because the scheme of a URL ignores case, so matching
  // only lower case would let the second through.
  auto assistant = message("assistant",
                           "An <b>HTML bold</b> tag, [a link](javascript:alert(1)), "
                           "[another](JaVaScRiPt:alert(2)) and [docs](https://example.com/docs)");
  assistant.usage = {{"totalTokens", 1234}};
  assistant.elapsedMs = 2500;
  const auto view = messageView(assistant, "en-US");
  EXPECT_FALSE(view.contains("text"));
  const auto html = view["html"].get<std::string>();
  // The tag has to survive as visible, escaped text; dropping it would lose part of the answer.
  EXPECT_THAT(html, HasSubstr("&lt;b&gt;HTML bold&lt;/b&gt;"));
  EXPECT_THAT(html, Not(HasSubstr("<b>")));
  EXPECT_THAT(html, Not(HasSubstr("javascript:")));
  EXPECT_THAT(html, Not(HasSubstr("JaVaScRiPt:")));
  EXPECT_THAT(html, HasSubstr("href=\"https://example.com/docs\""));
  EXPECT_EQ(view["footer"], "1,234 tokens · 2.5s");
  EXPECT_EQ(view["role"], "assistant");
  EXPECT_EQ(view["error"], false);
  EXPECT_TRUE(view["rich"].is_null());
  EXPECT_TRUE(view["datasetCard"].is_null());
}

TEST(MessageView, CarriesSourcesRichResponseAndErrors) {
  auto answer = message("assistant", "**Error:** down");
  answer.error = true;
  // A source may be an object, a string or a number. Each becomes an object with only a name, so
  // the url is left out and 12 turns into "12".
  answer.sources = {{{"name", "sales.csv"}, {"url", "https://x"}}, "orders.xlsx", 12};
  answer.richResponse = {{"components", {{{"type", "metric"}, {"title", "Orders"}, {"value", 3}}}}};
  const auto view = messageView(answer, "en-US");
  EXPECT_EQ(view["error"], true);
  EXPECT_EQ(view["sources"], (json{{{"name", "sales.csv"}}, {{"name", "orders.xlsx"}}, {{"name", "12"}}}));
  EXPECT_EQ(view["rich"]["metrics"][0]["value"], "3");
  EXPECT_EQ(view["footer"], "");
}

TEST(MessageView, DrawsTheDatasetCardOfAnImport) {
  auto announcement = message("assistant", "Imported **orders.csv**.");
  ImportedDataset dataset;
  dataset.profile.sourceName = "orders";
  dataset.storedRows = 3;
  announcement.datasetCard = dataset;
  // The card is an object only when the message has a dataset; the plain answer above gets null
  // under the same key.
  EXPECT_TRUE(messageView(announcement, "en-US")["datasetCard"].is_object());
}

}  // namespace
}  // namespace tavrel
