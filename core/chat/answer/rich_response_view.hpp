#pragma once
#include <string_view>

#include "core/base/json_text.hpp"

namespace tavrel {

// The rich-response box of an answer after selection (RichView of web/src/chat/ChatStates.ts);
// null when nothing is to be drawn.
json richResponseView(const json& richResponse, std::string_view locale);

// Tables and charts that merely repeat the rows an import stored.
bool isRawDumpTable(const json& component);
bool isRawDumpChart(const json& component);

}  // namespace tavrel
