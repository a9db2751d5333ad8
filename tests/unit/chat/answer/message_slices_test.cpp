#include "core/chat/answer/message_slices.hpp"

#include <gtest/gtest.h>

#include <map>

namespace tavrel {
namespace {

// What publishing the parts would send now: the parts whose value changed since the last look.
struct PublishedParts {
  std::map<std::string, std::shared_ptr<const json>> held;

  std::vector<std::string> changed(const MessageSlices& slices) {
    std::vector<std::string> sent;
    for (const auto& [name, part] : slices.parts())
      if (held[name] != part) {
        held[name] = part;
        sent.push_back(name);
      }
    return sent;
  }
};

json message(int n) {
  return json{{"role", "user"}, {"text", "message " + std::to_string(n)}};
}

// Every message of the parts, in order, with each part's first index checked.
json joined(const MessageSlices& slices) {
  json all = json::array();
  for (const auto& [name, part] : slices.parts()) {
    EXPECT_EQ(part->at("first"), all.size()) << name;
    for (const auto& view : part->at("messages")) all.push_back(view);
  }
  return all;
}

TEST(MessageSlices, ANewMessageChangesOnlyTheLastPartWhateverTheLength) {
  MessageSlices slices;
  PublishedParts view;
  for (int n = 0; n < 1000; ++n) slices.append(message(n));
  EXPECT_EQ(view.changed(slices).size(), 1000 / MessageSlices::kMessagesPerPart);
  EXPECT_EQ(slices.header(), (json{{"parts", 20}}));

  slices.append(message(1000));  // starts a part of its own
  EXPECT_EQ(view.changed(slices), std::vector<std::string>{"chat.messages.20"});
  slices.append(message(1001));
  EXPECT_EQ(view.changed(slices), std::vector<std::string>{"chat.messages.20"});
  slices.dropLast();  // a regenerated answer
  EXPECT_EQ(view.changed(slices), std::vector<std::string>{"chat.messages.20"});
  ASSERT_EQ(slices.size(), 1001u);
  const auto all = joined(slices);
  ASSERT_EQ(all.size(), 1001u);
  for (int n = 0; n <= 1000; ++n) EXPECT_EQ(all[n], message(n));
  EXPECT_TRUE(slices.takeGone().empty());
}

TEST(MessageSlices, PartsAShorterConversationNoLongerHasAreGoneOnce) {
  MessageSlices slices;
  for (int n = 0; n < 120; ++n) slices.append(message(n));
  EXPECT_TRUE(slices.takeGone().empty());
  slices.dropLast();  // 119: still three parts
  EXPECT_TRUE(slices.takeGone().empty());
  for (int n = 0; n < 19; ++n) slices.dropLast();  // 100: the third part is empty
  EXPECT_EQ(slices.takeGone(), std::vector<std::string>{"chat.messages.2"});

  // Another conversation: its parts replace the first ones, the rest go.
  slices.clear();
  slices.append(message(7));
  EXPECT_EQ(slices.header(), (json{{"parts", 1}}));
  EXPECT_EQ(slices.takeGone(), std::vector<std::string>{"chat.messages.1"});
  EXPECT_EQ(joined(slices), json::array({message(7)}));
  EXPECT_TRUE(slices.takeGone().empty());

  slices.clear();
  slices.dropLast();  // nothing to drop
  EXPECT_EQ(slices.takeGone(), std::vector<std::string>{"chat.messages.0"});
  EXPECT_EQ(slices.header(), (json{{"parts", 0}}));
}

}  // namespace
}  // namespace tavrel
