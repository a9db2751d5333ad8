/*
 * Strips an agent's answer down to its readable text in a fixed series of passes, each working on
 * the result of the one before. The finders return half-open byte ranges, and removeAll copies
 * what lies between them into a new string. Blank lines are collapsed and the ends trimmed last,
 * because the removals leave gaps.
 */
#include "core/chat/stream/answer_text.hpp"

#include <cstddef>
#include <optional>

#include "core/base/white_space.hpp"

namespace tavrel {
namespace {

struct Span {
  std::size_t begin;
  std::size_t end;
};

// `word` must already be lower case, since only the ASCII letters of `text` are folded. `at` must
// not exceed the text's size, or the unsigned subtraction would wrap.
bool equalsIgnoringCase(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// The first "<think>" or "<thinking>" tag (`closing`: "</think>" or "</thinking>") at or after
// `from`, letters in any case.
std::optional<Span> findThinkTag(std::string_view text, std::size_t from, bool closing) {
  const std::string_view prefix = closing ? "</think" : "<think";
  for (std::size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (!equalsIgnoringCase(text, at, prefix)) continue;
    const std::size_t rest = at + prefix.size();
    if (equalsIgnoringCase(text, rest, ">")) return Span{at, rest + 1};
    if (equalsIgnoringCase(text, rest, "ing>")) return Span{at, rest + 4};
  }
  return std::nullopt;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view word, std::size_t from) {
  // This jump is case-sensitive, so `word` must begin with a character that has no case, as '<'
  // does.
  for (std::size_t at = text.find(word.front(), from); at != std::string_view::npos;
       at = text.find(word.front(), at + 1))
    if (equalsIgnoringCase(text, at, word)) return at;
  return std::string_view::npos;
}

// Removes every span that `next(text, from)` finds, scanning left to right.
template <typename Next>
std::string removeAll(std::string_view text, Next next) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  // Each span must end beyond `copied`, or the loop would not advance. In "a<think>b</think>c" the
  // span is [1, 17), so "a" and then "c" are copied.
  while (auto span = next(text, copied)) {
    out.append(text.substr(copied, span->begin - copied));
    copied = span->end;
  }
  out.append(text.substr(copied));
  return out;
}

// From `opening` up to and including the nearest `closing` after it.
std::optional<Span> findDelimited(std::string_view text, std::size_t from, std::string_view opening,
                                  std::string_view closing) {
  const std::size_t begin = findIgnoringCase(text, opening, from);
  if (begin == std::string_view::npos) return std::nullopt;
  // The reasoning marker itself ends in "-->", so the search starts behind the opening.
  const std::size_t close = text.find(closing, begin + opening.size());
  if (close == std::string_view::npos) return std::nullopt;
  return Span{begin, close + closing.size()};
}

std::string collapseBlankLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\n') {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t run = 0;
    while (i < text.size() && text[i] == '\n') ++run, ++i;
    out.append(run >= 3 ? 2 : run, '\n');
  }
  return out;
}

}  // namespace

std::string cleanAnswerText(std::string_view text) {
  // Runs before the general comment pass, which would remove the marker alone and leave the
  // reasoning after it visible.
  std::string clean = removeAll(text, [](std::string_view t, std::size_t from) {
    return findDelimited(t, from, "<!--dify-deepseek-reasoning-->", "-->");
  });
  clean = removeAll(clean, [](std::string_view t, std::size_t from) -> std::optional<Span> {
    const auto opening = findThinkTag(t, from, false);
    if (!opening) return std::nullopt;
    // The nearest closing tag ends the block, in either spelling; the outer closing tag of a
    // nested block is left for the stray-tag pass below.
    const auto closing = findThinkTag(t, opening->end, true);
    if (!closing) return std::nullopt;
    return Span{opening->begin, closing->end};
  });
  if (const auto unclosed = findThinkTag(clean, 0, false)) clean.resize(unclosed->begin);
  clean = removeAll(clean, [](std::string_view t, std::size_t from) { return findThinkTag(t, from, true); });
  clean = removeAll(
      clean, [](std::string_view t, std::size_t from) { return findDelimited(t, from, "<!--", "-->"); });
  clean = collapseBlankLines(clean);
  return std::string(trimWhiteSpace(clean));
}

}  // namespace tavrel
