#include "core/chat/chat_hand_off.hpp"

#include <memory>

#include "core/chat/staging/staged_reading.hpp"
#include "core/services/url_encoding.hpp"

namespace tavrel {

std::string summariseFilesQuestion(const std::vector<ViewFile>& files, std::string_view ending) {
  std::string question = "Summarise ";
  for (std::size_t i = 0; i < files.size(); ++i) question += (i ? ", " : "") + files[i].name;
  return question + std::string(ending);
}

void handOffToChat(PageContext& context, std::vector<ViewFile> files, const std::string& question,
                   std::string_view intent) {
  auto& handOff = context.fileHandOff();
  // Read from now on, while the chat opens.
  for (auto& file : files)
    handOff.push_back(stageFile(std::move(file.name), std::move(file.type),
                                std::make_shared<const std::string>(std::move(file.bytes)), context.workers(),
                                context.executor()));
  auto path = "/?q=" + percentEncode(question);
  if (!intent.empty()) path += "&intent=" + percentEncode(intent);
  context.navigate(path);
}

}  // namespace tavrel
