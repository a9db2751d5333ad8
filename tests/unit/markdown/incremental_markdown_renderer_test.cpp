/*
 * Feeds growing prefixes of Markdown answers to an incremental renderer and, after each update,
 * compares its html() with renderMarkdown run on the same prefix. The full render is the
 * yardstick, so these comparisons need no HTML written by hand. The sample texts are chosen so
 * that later text changes the meaning of earlier text. Two further tests cover text that is
 * replaced instead of extended, and block ids that must survive an update.
 */
#include "core/markdown/incremental_markdown_renderer.hpp"

#include <gtest/gtest.h>

#include <random>

#include "core/markdown/markdown_html.hpp"

namespace tavrel {
namespace {

// Much of this text changes meaning as it grows. "Summary" is a paragraph until its underline
// arrives, the indented line after item 2 makes the whole numbered list loose, "Total without
// pipes" still joins the table, and "are provisional." continues the quote without a marker. The
// multi-byte characters test the cutting of prefixes.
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

// [model] and both footnotes are used before they are defined, so the first paragraph has to
// change from plain text to links once the last lines arrive.
constexpr std::string_view citedAnswer = R"(The churn estimate[^churn] uses the [cohort model][model].

## Method

Customers are grouped by signup month.[^2] See [model].

[model]: https://docs.example.com/cohorts "Cohort model"

[^churn]: Monthly churn, averaged.
[^2]: Since January.
)";

// Near misses and interruptions: "#hashtag" lacks the space of a heading, "2." can't interrupt a
// paragraph while "1." can, and the fence of three tildes is closed by four. The CRLF part lets a
// prefix end between \r and \n.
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
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so a length that lands on one moves
  // forward. For the three bytes of "€", a cut after the first moves two bytes on, to the end of
  // the character. The next stride counts from the moved position.
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= text.size(); n += stride) {
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    lengths.push_back(n);
  }
  // The whole text must be among the prefixes even when the stride jumps over its end. If the loop
  // has already added that length it appears twice, which also tests an update with unchanged
  // text.
  lengths.push_back(text.size());
  return lengths;
}

TEST(IncrementalMarkdownRenderer, EqualsFullRenderForEveryPrefix) {
  for (auto answer : {salesReview, citedAnswer, trickyAnswer}) {
    // Stride 1 stops at each character; 7 and 64 skip intermediate states, so that one update may
    // finish a block and begin others.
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
          // One mismatch per run is reported, since later prefixes would mostly repeat it. The
          // next stride starts with a fresh renderer.
          break;
        }
      }
    }
  }
}

// Answers whose earlier blocks later text can change, or that grow as one block.
constexpr std::string_view referencedAnswers[] = {
    // Footnotes referenced before their definitions, one referenced twice, one never.
    "Churn fell[^a] while orders rose[^b].\n\nSee also[^a].\n\n[^b]: Orders of week 3.\n\n"
    "[^a]: Monthly churn,\n    averaged over **cohorts**.\n\n[^unused]: Never cited.\n",
    // Reference links defined after their use, before it, twice (the first counts) and never.
    "[Early]: https://early.example.com \"Early\"\n\nThe [report][r] and [early] and [missing][m].\n\n"
    "- [r] again in a list\n- [x] done\n\n[r]: https://portal.example.com/r\n[r]: "
    "https://other.example.com\n",
    // Definitions inside a quote and a list, and a footnote citing a link.
    "> [q]: https://quoted.example.com\n> Quoted [q].\n\n1. [l]: https://listed.example.com\n2. Use [l].\n\n"
    "Text[^n].\n\n[^n]: Note with [q] and [l].\n",
    // A table and a code fence around definitions, and a \"]:\" that defines nothing.
    "| Ref | Note[^t] |\n|--|--|\n| [r] | a]: b |\n| 2 | 3 |\n\n```\n[r]: not-a-definition\n```\n\n"
    "[r]: https://r.example.com\n\n[^t]: Table note.\n",
    // One table growing row by row, then one long paragraph.
    "| Order | Amount |\n|--:|:--|\n| 1 | 10 € |\n| 2 | 20 € |\n| 3 | **30 €** |\n| 4 | `40` |\n| 5 | 50 "
    "|\n\n"
    "A long paragraph that goes on, *and on*, over\nseveral lines, with `code` and a "
    "[link](https://x.example.com)\n"
    "and ~~more~~ text until it ends.\n",
};

// Streams each answer in random chunks, as tokens arrive, comparing every frame with a whole
// render of the text so far.
TEST(IncrementalMarkdownRenderer, EqualsWholeRenderInRandomChunkings) {
  std::vector<std::string_view> answers(std::begin(referencedAnswers), std::end(referencedAnswers));
  answers.insert(answers.end(), {salesReview, citedAnswer, trickyAnswer});
  for (std::size_t sample = 0; sample < answers.size(); ++sample) {
    const auto answer = answers[sample];
    for (unsigned seed = 1; seed <= 12; ++seed) {
      // Fixed seeds make a failure repeatable with the same standard library; the distribution's
      // results may differ between libraries.
      std::mt19937 random(seed);
      // Seeds 3, 6, 9 and 12 draw chunks of 1 to 40 bytes, the other eight 1 to 6. The minimum of
      // 1 guarantees that the loop advances.
      std::uniform_int_distribution<std::size_t> chunk(1, seed % 3 == 0 ? 40 : 6);
      IncrementalMarkdownRenderer renderer;
      for (std::size_t n = 0; n < answer.size();) {
        n = std::min(answer.size(), n + chunk(random));
        while (n < answer.size() && (static_cast<unsigned char>(answer[n]) & 0xC0) == 0x80) ++n;
        const auto prefix = answer.substr(0, n);
        renderer.update(prefix);
        if (renderer.html() != renderMarkdown(prefix)) {
          ADD_FAILURE() << "answer " << sample << ", seed " << seed << ", prefix:\n"
                        << prefix << "\n--- got:\n"
                        << renderer.html() << "\n--- want:\n"
                        << renderMarkdown(prefix);
          break;
        }
      }
    }
  }
}

TEST(IncrementalMarkdownRenderer, RendersAnewWhenTheTextIsNotAnAppend) {
  IncrementalMarkdownRenderer renderer;
  renderer.update("# Plan\n\n- one\n- two\n\nThree");
  // The new text shares only the heading with the old and is shorter, so the list and "Three" must
  // vanish from the output.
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
  // "Sec" has grown into "Second paragraph.", so the third block needs a new id, while the two
  // blocks before it keep theirs.
  EXPECT_NE(after[2].id, before[2].id);
  EXPECT_EQ(after[3].html, "<ul>\n<li>item</li>\n</ul>\n");
}

}  // namespace
}  // namespace tavrel
