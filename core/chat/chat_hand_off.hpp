#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/page/page_context.hpp"

namespace tavrel {

// The question another page hands over with files: "Summarise " and the files' names joined by
// ", ", then `ending`.
std::string summariseFilesQuestion(const std::vector<ViewFile>& files, std::string_view ending);

// Opens the chat with `question` as its `q` (and `intent`, when given), after putting `files` on
// the chat's file hand-off list, which the chat stages as its composer does (refusing a file too
// large for it) before the import-choice card takes them.
void handOffToChat(PageContext& context, std::vector<ViewFile> files, const std::string& question,
                   std::string_view intent = {});

}  // namespace tavrel
