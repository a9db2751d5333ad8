#pragma once
#include <string>
#include <string_view>

namespace tavrel {

// The agent's answer as it is shown and stored: without hidden reasoning blocks (the
// reasoning marker comment, <think> and <thinking> blocks, an unclosed one to the end) and
// markup comments, with at most one blank line in a row, trimmed.
std::string cleanAnswerText(std::string_view text);

}  // namespace tavrel
