#include "core/chat/answer/streaming_bubble.hpp"

#include <gtest/gtest.h>

#include <map>

#include "core/markdown/markdown_html.hpp"

namespace tavrel {
namespace {

// What the view holds: the block slices it was sent, and the bubble drawn from them.
struct ViewOfBubble {
  std::map<std::string, json> slices;
  int sent = 0;

  std::string draw(StreamingBubble::Frame frame) {
    for (auto& [name, value] : frame.newSlices) {
      EXPECT_NE(slices[name], value) << name << " was sent twice";
      slices[name] = std::move(value);
      ++sent;
    }
    std::string html;
    for (std::size_t at = 0; at < frame.settled; ++at)
      html += slices.at(frame.settledSlices + std::to_string(at))["html"].get<std::string>();
    for (const auto& block : frame.bubble) html += block["html"].get<std::string>();
    return html;
  }
};

const std::string kAnswer =
    "# Orders\n\nOrders rose by **4%**.\n\n- North: 412\n- South: 388\n\n| Region | Orders |\n|--|--:|\n"
    "| North | 412 |\n\n```sql\nSELECT 1;\n```\n\n> Provisional.\n\nThat is all.\n";

TEST(StreamingBubble, SettledBlocksGoOutOnceAndTheBubbleAlwaysShowsTheWholeAnswer) {
  StreamingBubble bubble;
  ViewOfBubble view;
  for (std::size_t n = 1; n <= kAnswer.size(); n += 3) {
    const auto prefix = kAnswer.substr(0, n);
    ASSERT_EQ(view.draw(bubble.update(prefix)), renderMarkdown(prefix)) << "at " << n;
  }
  EXPECT_EQ(view.draw(bubble.update(kAnswer)), renderMarkdown(kAnswer));
  EXPECT_GE(view.sent, 5) << "the leading blocks travel in slices of their own";
  const auto last = bubble.update(kAnswer);
  EXPECT_TRUE(last.newSlices.empty());
  EXPECT_FALSE(last.bubble.empty()) << "the last block may still grow";

  // A snapshot that does not extend the text starts over; only the blocks that changed go again.
  EXPECT_EQ(view.draw(bubble.update("# Orders\n\nRevised.\n\nMore to come")),
            renderMarkdown("# Orders\n\nRevised.\n\nMore to come"));

  // The end of the answer hands back every slice it used; the next answer's names are new.
  const auto retired = bubble.reset();
  EXPECT_EQ(retired.size(), view.slices.size());
  const auto next = bubble.update(kAnswer);
  EXPECT_NE(next.settledSlices, last.settledSlices);
  EXPECT_EQ(view.draw(next), renderMarkdown(kAnswer));
}

TEST(StreamingBubble, AFrameCarriesOnlyWhatChangedWhateverTheLengthOfTheAnswer) {
  std::string answer;
  for (int n = 1; n <= 2000; ++n) answer += "Paragraph " + std::to_string(n) + " of the answer.\n\n";
  StreamingBubble bubble;
  ViewOfBubble view;
  ASSERT_EQ(view.draw(bubble.update(answer)), renderMarkdown(answer));
  EXPECT_GE(view.sent, 1998);
  for (const auto* more : {"And", " one", " more", " line.\n\nThe", " end."}) {
    answer += more;
    const auto frame = bubble.update(answer);
    EXPECT_LE(frame.bubble.size(), 2u);
    EXPECT_LE(frame.newSlices.size(), 2u);
    EXPECT_GE(frame.settled, 1999u);
    ASSERT_EQ(view.draw(frame), renderMarkdown(answer));
  }
}

}  // namespace
}  // namespace tavrel
