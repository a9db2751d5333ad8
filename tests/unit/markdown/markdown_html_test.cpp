#include "core/chat/markdown/markdown_html.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct Case {
  std::string_view markdown, html;
};

TEST(RenderMarkdown, DrawsGithubFlavoredMarkdown) {
  for (auto [markdown, html] : std::initializer_list<Case>{
           {"| Region | Orders |\n|---|--:|\n| North | 520 |\n",
            "<td>North</td>\n<td align=\"right\">520</td>"},
           {"~~old~~ new", "<p><del>old</del> new</p>"},
           {"- [ ] open\n- [x] done\n",
            "<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li>"},
           {"see www.example.com",
            "<a href=\"http://www.example.com\" target=\"_blank\" rel=\"noopener "
            "noreferrer\">www.example.com</a>"},
           {"write to ops@example.com", "<a href=\"mailto:ops@example.com\">ops@example.com</a>"},
           {"Churn[^1].\n\n[^1]: Monthly.\n",
            "<a href=\"#fn-1\" id=\"fnref-1\" data-footnote-ref>1</a></sup>.</p>\n"
            "<section class=\"footnotes\" data-footnotes>\n<ol>\n<li id=\"fn-1\">"},
           {"```sql\nSELECT 1 < 2;\n```\n",
            "<pre><code class=\"language-sql\">SELECT 1 &lt; 2;\n</code></pre>"},
           {"Setext\n===\n", "<h1>Setext</h1>"},
       })
    EXPECT_THAT(renderMarkdown(markdown), HasSubstr(html)) << markdown;
}

TEST(RenderMarkdown, ShowsRawHtmlAsText) {
  for (auto [markdown, html] : std::initializer_list<Case>{
           {"An <b>HTML bold</b> tag", "<p>An &lt;b&gt;HTML bold&lt;/b&gt; tag</p>\n"},
           {"<script>alert(1)</script>\n", "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>\n"},
           {"<div>\n*kept as typed*\r\n</div>\n",
            "<p>&lt;div&gt;<br />\n*kept as typed*<br />\n&lt;/div&gt;</p>\n"},
           {"<!-- note -->", "<p>&lt;!-- note --&gt;</p>\n"},
           {"x <img src=x onerror=alert(1)> y", "<p>x &lt;img src=x onerror=alert(1)&gt; y</p>\n"},
           {"| a |\n|---|\n| <i>x</i> |\n", "<td>&lt;i&gt;x&lt;/i&gt;</td>"},
           {"- <iframe src=\"https://x\">\n", "<li>&lt;iframe src=&quot;https://x&quot;&gt;</li>"},
       }) {
    auto rendered = renderMarkdown(markdown);
    EXPECT_THAT(rendered, HasSubstr(html)) << markdown;
    EXPECT_THAT(rendered, Not(HasSubstr("omitted"))) << markdown;
  }
}

TEST(RenderMarkdown, KeepsOnlyAllowedAddresses) {
  constexpr std::string_view web = " target=\"_blank\" rel=\"noopener noreferrer\">";
  for (auto [markdown, html] : std::initializer_list<Case>{
           {"[a](javascript:alert(1))", "<p><a>a</a></p>\n"},
           {"[a](JavaScript:alert(1))", "<p><a>a</a></p>\n"},
           {"[a](<java\tscript:alert(1)>)", "<p><a>a</a></p>\n"},
           {"[a](< javascript:alert(1)>)", "<p><a>a</a></p>\n"},
           {"[a](jav&#x61;script&colon;alert(1))", "<p><a>a</a></p>\n"},
           {"[a](data:text/html;base64,PHNjcmlwdD4=)", "<p><a>a</a></p>\n"},
           {"[a](vbscript:msgbox)", "<p><a>a</a></p>\n"},
           {"[a](file:///etc/passwd)", "<p><a>a</a></p>\n"},
           {"[a](javascript:alert(1) \"t\")", "<p><a title=\"t\">a</a></p>\n"},
           {"<javascript:alert(1)>", "<p><a>javascript:alert(1)</a></p>\n"},
           {"![i](javascript:alert(1))", "<p><img src=\"\" alt=\"i\" /></p>\n"},
           {"![i](data:image/png;base64,AAAA)", "<p><img src=\"\" alt=\"i\" /></p>\n"},
           {"![i](charts/q1.png)", "<p><img src=\"charts/q1.png\" alt=\"i\" /></p>\n"},
           {"![see [x](javascript:y) <b>](q1.png)",
            "<p><img src=\"q1.png\" alt=\"see x &lt;b&gt;\" /></p>\n"},
           {"[a](/data-sources)", "<p><a href=\"/data-sources\">a</a></p>\n"},
           {"[a](#top)", "<p><a href=\"#top\">a</a></p>\n"},
           {"[a](mailto:ops@example.com)", "<p><a href=\"mailto:ops@example.com\">a</a></p>\n"},
           {"[a](XMPP:ops@example.com)", "<p><a href=\"XMPP:ops@example.com\">a</a></p>\n"},
           {"[a](irc://irc.example.net/ops)", "<p><a href=\"irc://irc.example.net/ops\">a</a></p>\n"},
           {"[a](ircs://irc.example.net/ops)", "<p><a href=\"ircs://irc.example.net/ops\">a</a></p>\n"},
       })
    EXPECT_EQ(renderMarkdown(markdown), html) << markdown;

  for (auto [markdown, html] : std::initializer_list<Case>{
           {"[a](HTTPS://Example.com/x)", "<a href=\"HTTPS://Example.com/x\""},
           {"[a](http://example.com/q?a=1&b=2 \"T <\")",
            "<a href=\"http://example.com/q?a=1&amp;b=2\" title=\"T &lt;\""},
           {"[a](<https://example.com/?q=\"x\" onclick='y'>)",
            "<a href=\"https://example.com/?q=%22x%22%20onclick=&#x27;y&#x27;\""},
           {"~~[a](https://example.com)~~", "<del><a href=\"https://example.com\""},
           {"| [a](https://example.com) |\n|---|\n", "<th><a href=\"https://example.com\""},
       })
    EXPECT_THAT(renderMarkdown(markdown), HasSubstr(std::string(html) + std::string(web))) << markdown;
}

}  // namespace
}  // namespace tavrel
