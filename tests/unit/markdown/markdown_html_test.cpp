/*
 * Pairs of Markdown and expected HTML fix what renderMarkdown produces: GitHub's extensions,
 * footnotes that jump without ids, raw HTML shown as text, and a filter on link and image
 * addresses. Where the surrounding markup doesn't matter, a row gives a fragment of the output;
 * rows for dropped addresses give all of it, so that a leftover attribute would fail them. Each
 * row is rendered on its own and names its Markdown on failure.
 */
#include "core/markdown/markdown_html.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Both views point at string literals, so copying a row out of its list leaves nothing dangling.
struct Case {
  std::string_view markdown, html;
};

TEST(RenderMarkdown, DrawsGithubFlavoredMarkdown) {
  // A checkbox takes its label from the item's text without markup: "*done* `now`" becomes "done
  // now", and quotes and angle brackets are escaped for the attribute. A blank line between items
  // makes the list loose, which puts the checkbox inside the <p>. In the footnote row the
  // reference jumps to fn-1 and is itself the target fnref-1, and the link back uses the same pair
  // in reverse.
  for (auto [markdown, html] : std::initializer_list<Case>{
           {"| Region | Orders |\n|---|--:|\n| North | 520 |\n",
            "<td>North</td>\n<td align=\"right\">520</td>"},
           {"~~old~~ new", "<p><del>old</del> new</p>"},
           {"- [ ] open\n- [x] *done* `now`\n",
            "<li><input type=\"checkbox\" disabled=\"\" checked=\"\" aria-label=\"done now\" /> "
            "<em>done</em> <code>now</code></li>"},
           {"- [ ] open\n\n- [ ] \"a\" <b>\n",
            "<li>\n<p><input type=\"checkbox\" disabled=\"\" aria-label=\"&quot;a&quot; &lt;b&gt;\" /> "
            "&quot;a&quot; &lt;b&gt;</p>\n</li>"},
           {"see www.example.com",
            "<a href=\"http://www.example.com\" target=\"_blank\" rel=\"noopener "
            "noreferrer\">www.example.com</a>"},
           {"write to ops@example.com",
            "<a href=\"mailto:ops@example.com\" target=\"_blank\" rel=\"noopener "
            "noreferrer\">ops@example.com</a>"},
           {"Churn[^1].\n\n[^1]: Monthly.\n",
            "<a role=\"link\" tabindex=\"0\" data-jump=\"fn-1\" data-jump-target=\"fnref-1\" "
            "data-footnote-ref>1</a></sup>.</p>\n"
            "<section class=\"footnotes\" data-footnotes>\n<ol>\n<li data-jump-target=\"fn-1\">\n"
            "<p>Monthly. <a role=\"link\" tabindex=\"0\" data-jump=\"fnref-1\" class=\"footnote-backref\""},
           {"```sql\nSELECT 1 < 2;\n```\n",
            "<pre><code class=\"language-sql\">SELECT 1 &lt; 2;\n</code></pre>"},
           {"Setext\n===\n", "<h1>Setext</h1>"},
       })
    EXPECT_THAT(renderMarkdown(markdown), HasSubstr(html)) << markdown;
}

// Several answers share the page: nothing in one may name a document-wide id or a fragment address.
TEST(RenderMarkdown, FootnotesJumpWithinTheirAnswer) {
  // The note is cited twice, so the second citation needs a target of its own, fnref-n-2, while
  // both jump to fn-n. The handwritten link to #fn-n becomes the same kind of jump.
  auto html = renderMarkdown("A[^n] and B[^n], see [below](#fn-n).\n\n[^n]: Note.\n");
  // The leading space limits the match to an attribute called exactly id.
  EXPECT_THAT(html, Not(HasSubstr(" id=")));
  EXPECT_THAT(html, Not(HasSubstr("href=")));
  EXPECT_THAT(html, HasSubstr("data-jump=\"fn-n\" data-jump-target=\"fnref-n-2\""));
  EXPECT_THAT(html, HasSubstr("<a role=\"link\" tabindex=\"0\" data-jump=\"fn-n\">below</a>"));
  EXPECT_THAT(html, HasSubstr("<li data-jump-target=\"fn-n\">"));
}

TEST(RenderMarkdown, ShowsRawHtmlAsText) {
  // Tags come out escaped and in place, whether inline, in a block, in a table cell or in a list
  // item. In the <div> row the asterisks stay literal, each line break inside the block becomes
  // <br />, and the \r is gone.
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
    // The fragment check can't notice extra text elsewhere in the output, so a placeholder with
    // this word is ruled out separately.
    EXPECT_THAT(rendered, Not(HasSubstr("omitted"))) << markdown;
  }
}

TEST(RenderMarkdown, KeepsOnlyAllowedAddresses) {
  // Appended to each expected link below, so these attributes must directly follow the address or
  // title and close the tag.
  constexpr std::string_view web = " target=\"_blank\" rel=\"noopener noreferrer\">";
  // A refused link leaves its text without an <a>, and a refused image keeps its alt text with an
  // empty src. Letter case must not matter, and entities are decoded before the check:
  // "jav&#x61;script&colon;" reads as "javascript:". Relative addresses are kept for images but
  // not for links, and http and https need both slashes. In the last row the quote becomes %22, so
  // it can't end the data-jump attribute.
  for (auto [markdown, html] : std::initializer_list<Case>{
           {"[a](javascript:alert(1))", "<p>a</p>\n"},
           {"[a](JavaScript:alert(1))", "<p>a</p>\n"},
           {"[a](<java\tscript:alert(1)>)", "<p>a</p>\n"},
           {"[a](< javascript:alert(1)>)", "<p>a</p>\n"},
           {"[a](jav&#x61;script&colon;alert(1))", "<p>a</p>\n"},
           {"[a](data:text/html;base64,PHNjcmlwdD4=)", "<p>a</p>\n"},
           {"[a](vbscript:msgbox)", "<p>a</p>\n"},
           {"[a](file:///etc/passwd)", "<p>a</p>\n"},
           {"[a](javascript:alert(1) \"t\")", "<p>a</p>\n"},
           {"<javascript:alert(1)>", "<p>javascript:alert(1)</p>\n"},
           {"![i](javascript:alert(1))", "<p><img src=\"\" alt=\"i\" /></p>\n"},
           {"![i](data:image/png;base64,AAAA)", "<p><img src=\"\" alt=\"i\" /></p>\n"},
           {"![i](charts/q1.png)", "<p><img src=\"charts/q1.png\" alt=\"i\" /></p>\n"},
           {"![see [x](javascript:y) <b>](q1.png)",
            "<p><img src=\"q1.png\" alt=\"see x &lt;b&gt;\" /></p>\n"},
           // Addresses that a click would follow inside the app's own page are text.
           {"[a](/data-sources)", "<p>a</p>\n"},
           {"[a](report.html)", "<p>a</p>\n"},
           {"[Please sign in again](//attacker.example/login)", "<p>Please sign in again</p>\n"},
           {"[a](\\\\\\\\attacker.example/login)", "<p>a</p>\n"},
           {"[a](http:report.html)", "<p>a</p>\n"},
           {"[a](https:/attacker.example)", "<p>a</p>\n"},
           {"[a][ref]\n\n[ref]: details\n", "<p>a</p>\n"},
           {"[a](XMPP:ops@example.com)", "<p>a</p>\n"},
           {"[a](irc://irc.example.net/ops)", "<p>a</p>\n"},
           {"[a](ircs://irc.example.net/ops)", "<p>a</p>\n"},
           {"[a](mailto:)", "<p>a</p>\n"},
           // A fragment is a jump inside the answer, never an address.
           {"[a](#details)", "<p><a role=\"link\" tabindex=\"0\" data-jump=\"details\">a</a></p>\n"},
           {"[a](#x\"onclick=y \"t\")",
            "<p><a role=\"link\" tabindex=\"0\" data-jump=\"x%22onclick=y\" title=\"t\">a</a></p>\n"},
       })
    EXPECT_EQ(renderMarkdown(markdown), html) << markdown;

  // Accepted addresses keep their spelling, even the case of the scheme, but are escaped for the
  // attribute: & becomes &amp;, a double quote %22, a space %20 and an apostrophe &#x27;. In the
  // backslash row the C++ literal holds four backslashes, Markdown's own escaping halves them to
  // two, and the result is %5C%5C.
  for (auto [markdown, html] : std::initializer_list<Case>{
           {"[a](HTTPS://Example.com/x)", "<a href=\"HTTPS://Example.com/x\""},
           {"[a](mailto:ops@example.com)", "<a href=\"mailto:ops@example.com\""},
           {"[a](MailTo:ops@example.com?subject=Q1)", "<a href=\"MailTo:ops@example.com?subject=Q1\""},
           {"[a](http:\\\\\\\\example.com)", "<a href=\"http:%5C%5Cexample.com\""},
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
