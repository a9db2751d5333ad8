#include "core/markdown/incremental_markdown_renderer.hpp"

#include <gtest/gtest.h>

#include "core/markdown/markdown_html.hpp"

namespace tavrel {
namespace {

constexpr std::string_view salesReview = R"(# Quarterly sales review

Revenue grew **12%** in Q3, led by the *north*
region. Details are on the [portal](https://portal.example.com/ai-feed).

Summary
=======

- Orders: 1 204
- Average basket: 48,20 €
  - up from 45,10 €
- Returns fell

1. Check pricing
2. Call the top 5 accounts

   They buy 40% of volume.

| Region | Orders | Revenue |
|:-------|-------:|--------:|
| North  | 520 | 21 400 € |
| South  | 410 | 16 900 € |
Total without pipes

```python
for row in rows:
    print(row)

# not a heading
```

> Figures for the last week
are provisional.
> Still quoted.

---
Done — 🎉 ✓ naïve café
)";

constexpr std::string_view citedAnswer = R"(The churn estimate[^churn] uses the [cohort model][model].

## Method

Customers are grouped by signup month.[^2] See [model].

[model]: https://docs.example.com/cohorts "Cohort model"

[^churn]: Monthly churn, averaged.
[^2]: Since January.
)";

constexpr std::string_view trickyAnswer =
    "Intro paragraph\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
    "Heading two\n-----------\n\n"
    "<div class=\"x\">\n<b>raw</b>\n</div>\n\n"
    "    indented code\n\n    more\n"
    "para\n#hashtag then\n# heading\n"
    "para\n2. not a list\n1. a list\n\n"
    "* item one\n* item two\n\n  continued paragraph\n+ other list\n10) ten\n11) eleven\n\n"
    "~~~\nfence ```\n~~~~\nafter\n"
    "Line with trailing spaces  \nhard break\\\nalso *emphasis\nacross lines*\n"
    "Term\r\nwith CRLF\r\n\r\n- [ ] task\r\n- [x] done\r\n\r\n"
    "\tTabbed code\n***\n__bold__ www.example.com/path ops@example.com\n";

// Lengths of the prefixes of `text` that end on a character boundary, in steps of `stride`
// bytes or more.
std::vector<std::size_t> prefixLengths(std::string_view text, std::size_t stride) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= text.size(); n += stride) {
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    lengths.push_back(n);
  }
  lengths.push_back(text.size());
  return lengths;
}

TEST(IncrementalMarkdownRenderer, EqualsFullRenderForEveryPrefix) {
  for (auto answer : {salesReview, citedAnswer, trickyAnswer}) {
    for (std::size_t stride : {1, 7, 64}) {
      IncrementalMarkdownRenderer renderer;
      for (auto n : prefixLengths(answer, stride)) {
        auto prefix = answer.substr(0, n);
        renderer.update(prefix);
        auto want = renderMarkdown(prefix);
        if (renderer.html() != want) {
          ADD_FAILURE() << "stride " << stride << ", prefix:\n"
                        << prefix << "\n--- got:\n"
                        << renderer.html() << "\n--- want:\n"
                        << want;
          break;
        }
      }
    }
  }
}

TEST(IncrementalMarkdownRenderer, RendersAnewWhenTheTextIsNotAnAppend) {
  IncrementalMarkdownRenderer renderer;
  renderer.update("# Plan\n\n- one\n- two\n\nThree");
  renderer.update("# Plan\n\nOther");
  EXPECT_EQ(renderer.html(), renderMarkdown("# Plan\n\nOther"));
  renderer.update("");
  EXPECT_TRUE(renderer.blocks().empty());
}

TEST(IncrementalMarkdownRenderer, KeepsIdsOfUnchangedBlocks) {
  IncrementalMarkdownRenderer renderer;
  renderer.update("# Title\n\nFirst paragraph.\n\nSec");
  auto before = renderer.blocks();
  ASSERT_EQ(before.size(), 3u);
  renderer.update("# Title\n\nFirst paragraph.\n\nSecond paragraph.\n\n- item");
  auto after = renderer.blocks();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0].id, before[0].id);
  EXPECT_EQ(after[1].id, before[1].id);
  EXPECT_NE(after[2].id, before[2].id);
  EXPECT_EQ(after[3].html, "<ul>\n<li>item</li>\n</ul>\n");
}

}  // namespace
}  // namespace tavrel
