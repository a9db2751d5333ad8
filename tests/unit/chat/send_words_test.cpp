/*
 * Checks two word tests on chat text: whether it asks to keep the attached files, and whether it
 * contains a word that calls for an action. Both ignore letter case and match whole words, but the
 * first also weighs refusals and the words around a match, while the second looks for the word
 * alone. Each table pairs a text with the expected answer.
 */
#include "core/chat/send_words.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

namespace tavrel {
namespace {

TEST(WantsSaving, AsksToKeepTheFilesUnlessTheWordsRefuse) {
  struct Case {
    std::string_view text;
    bool want;
  };
  // In the two numbered texts the gap between "don't" and "save" is 37 digits plus two spaces, 39
  // characters, so the refusal still holds; with 41 digits it is 43 and the refusal no longer
  // reaches. Words such as "store", "index" and "add" need support: "store this" counts and "store
  // everything" does not. A line break separates "my workspace is" from "add", so that pair fails.
  for (auto [text, want] : std::initializer_list<Case>{
           {"", false},
           {"what is in this file?", false},
           {"save this to my workspace", true},
           {"Please SAVE it", true},
           {"saved already?", true},
           {"import the sheet", true},
           {"upload", true},
           {"persist these rows", true},
           {"please don't save this file", false},
           {"do not import anything", false},
           {"dont upload", false},
           {"no need to store it", false},
           {"never indexing, thanks", false},
           {"analyse it without saving", false},
           // The refusal reaches 40 characters into its own sentence only.
           {"don't worry. Save it", true},
           {"don't worry\nsave it", true},
           {"don't 1234567890123456789012345678901234567 save", false},
           {"don't 12345678901234567890123456789012345678901 save", true},
           // Whole words only.
           {"resave the totals", false},
           {"the saver account", false},
           {"saves", false},
           {"importer list", false},
           {"nevermind, import it", true},
           {"store this", true},
           {"store the data please", true},
           {"store everything", false},
           {"add the file to my reports", true},
           {"add it", false},
           {"add these files to", true},
           {"index the document", true},
           {"index of products", false},
           {"my workspace should add this", true},
           {"the knowledge base: index please", true},
           {"AI Knowledge — store", true},
           {"my workspace is\nadd", false},
           {"my workspace looks fine", false},
       })
    EXPECT_EQ(wantsSaving(text), want) << text;
}

TEST(HasActionWord, FindsTheThirtyOneWordsAsWholeWords) {
  for (std::string_view word :
       {"import", "ingest",  "save",     "store",  "upload",  "delete",     "remove",  "update",
        "edit",   "rename",  "change",   "create", "add",     "insert",     "write",   "send",
        "post",   "publish", "schedule", "sync",   "connect", "disconnect", "run",     "generate",
        "build",  "refresh", "move",     "merge",  "convert", "export",     "download"}) {
    // Both forms are needed: one has spaces around the word, the other has it at the very start
    // with a full stop behind it.
    EXPECT_TRUE(hasActionWord(std::string("please ") + std::string(word) + " it")) << word;
    EXPECT_TRUE(hasActionWord(std::string(word) + ".")) << word;
  }
  struct Case {
    std::string_view text;
    bool want;
  };
  // A hyphen ends a word, so "re-run" contains "run", while "running" and "addresses" do not match
  // on their first letters.
  for (auto [text, want] : std::initializer_list<Case>{
           {"delete the old report", true},
           {"DELETE", true},
           {"how many orders last month?", false},
           {"the deleted rows", false},
           {"running totals", false},
           {"addresses by region", false},
           {"re-run the query", true},
           {"", false},
       })
    EXPECT_EQ(hasActionWord(text), want) << text;
}

}  // namespace
}  // namespace tavrel
