/*
 * Looks for fixed English words and phrases in the user's message to tell whether it asks to keep
 * files or to act. Both public functions lower-case the text first, since the tables and the
 * searches below are in lower case. Everything goes through findWords, which accepts whole words
 * only. For saving, a refusal is looked for first and overrides every sign of consent.
 */
#include "core/chat/send_words.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

namespace tavrel {
namespace {

constexpr std::size_t kNegationReach = 40;

constexpr std::array<std::string_view, 6> kNegations{"do not",     "don't", "dont",
                                                     "no need to", "never", "without"};
// Forms such as "saving" are listed separately because a whole-word search for "save" does not
// find them.
constexpr std::array<std::string_view, 10> kKeepingVerbs{
    "save", "saving", "import", "importing", "upload", "uploading", "store", "storing", "index", "indexing"};
constexpr std::array<std::string_view, 5> kSavingWords{"save", "saved", "import", "upload", "persist"};
constexpr std::array<std::string_view, 4> kPlaces{"knowledge base", "ai knowledge", "my workspace",
                                                  "the workspace"};
// These verbs count as a wish to save only after one of kPlaces; "add", "store" and "index" are
// too general to count alone.
constexpr std::array<std::string_view, 6> kPlaceVerbs{"add", "save", "import", "upload", "store", "index"};
constexpr std::array<std::string_view, 31> kActionWords{
    "import", "ingest",  "save",     "store",  "upload",  "delete",     "remove",  "update",
    "edit",   "rename",  "change",   "create", "add",     "insert",     "write",   "send",
    "post",   "publish", "schedule", "sync",   "connect", "disconnect", "run",     "generate",
    "build",  "refresh", "move",     "merge",  "convert", "export",     "download"};

bool isWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string asciiLower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

// Where `phrase` stands as whole words in `text` at or after `from`, else npos.
std::size_t findWords(std::string_view text, std::string_view phrase, std::size_t from = 0) {
  // After a hit inside a longer word the search moves on by one character, so in "resave, then
  // save" the second "save" is still found.
  for (auto at = text.find(phrase, from); at != std::string_view::npos; at = text.find(phrase, at + 1)) {
    const auto end = at + phrase.size();
    // A boundary is required only where the phrase itself begins or ends with a word character.
    const bool startsWord = at == 0 || !isWordCharacter(text[at - 1]) || !isWordCharacter(phrase.front());
    const bool endsWord =
        end == text.size() || !isWordCharacter(text[end]) || !isWordCharacter(phrase.back());
    if (startsWord && endsWord) return at;
  }
  return std::string_view::npos;
}

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& phrases) {
  return std::any_of(phrases.begin(), phrases.end(), [&](std::string_view phrase) {
    return findWords(text, phrase) != std::string_view::npos;
  });
}

// One of `verbs` starts within [from, until] as a whole word.
template <std::size_t N>
bool verbStartsWithin(std::string_view text, const std::array<std::string_view, N>& verbs, std::size_t from,
                      std::size_t until) {
  return std::any_of(verbs.begin(), verbs.end(), [&](std::string_view verb) {
    // The first hit from `from` on is enough: if it lies beyond `until`, so do all later ones.
    const auto at = findWords(text, verb, from);
    return at != std::string_view::npos && at <= until;
  });
}

// One of `verbs` starts as a whole word after one of `anchors`, before the first of `stops` that
// follows it and at most `reach` characters on.
template <std::size_t A, std::size_t V>
bool verbFollows(std::string_view text, const std::array<std::string_view, A>& anchors,
                 const std::array<std::string_view, V>& verbs, std::string_view stops,
                 std::size_t reach = std::string_view::npos) {
  for (auto anchor : anchors) {
    // Every occurrence of the anchor is tried, because a stop may cut off the first while a verb
    // follows a later one.
    for (auto at = findWords(text, anchor); at != std::string_view::npos;
         at = findWords(text, anchor, at + 1)) {
      const auto from = at + anchor.size();
      // When no stop follows, find_first_of gives npos and the end of the text takes its place.
      const auto stop = std::min(text.find_first_of(stops, from), text.size());
      // The unlimited reach is handled apart because adding npos to `from` would wrap around. For
      // "don't save", `from` is 5 and `until` is 10, so "save" at 6 counts; in "don't worry. save
      // it" the full stop at 11 ends the range before "save".
      const auto until = reach == std::string_view::npos ? stop : std::min(from + reach, stop);
      if (verbStartsWithin(text, verbs, from, until)) return true;
    }
  }
  return false;
}

// "don't save", "without importing it": a keeping verb within 40 characters of a negation, in
// the same sentence and on the same line.
bool refusesKeeping(std::string_view text) {
  return verbFollows(text, kNegations, kKeepingVerbs, ".!?\r\n", kNegationReach);
}

bool namesTheFiles(std::string_view text, std::string_view verb,
                   std::initializer_list<std::string_view> objects, std::string_view after = {}) {
  return std::any_of(objects.begin(), objects.end(), [&](std::string_view object) {
    // The parts are joined by single spaces, so "add", "the file" and "to" make "add the file to",
    // which must stand in the text exactly so.
    auto phrase = std::string(verb) + " " + std::string(object);
    if (!after.empty()) phrase += " " + std::string(after);
    return findWords(text, phrase) != std::string_view::npos;
  });
}

// "my workspace … add", with the verb later on the same line.
bool placeThenVerb(std::string_view text) {
  // Without a reach the verb may be any distance away, and only a line break ends the search, not
  // the end of a sentence.
  return verbFollows(text, kPlaces, kPlaceVerbs, "\r\n");
}

}  // namespace

bool wantsSaving(std::string_view text) {
  if (text.empty()) return false;
  const auto lower = asciiLower(text);
  // Must come before the checks below, since "don't save this" also contains "save" and would pass
  // them.
  if (refusesKeeping(lower)) return false;
  return containsAny(lower, kSavingWords) ||
         namesTheFiles(lower, "store", {"this", "it", "the file", "these files", "the data"}) ||
         namesTheFiles(lower, "add", {"this", "it", "the file", "these files", "the data"}, "to") ||
         namesTheFiles(lower, "index", {"this", "it", "the file", "these files", "the document"}) ||
         placeThenVerb(lower);
}

bool hasActionWord(std::string_view text) {
  // Negations are not considered here: "don't delete it" has an action word as well.
  return containsAny(asciiLower(text), kActionWords);
}

}  // namespace tavrel
