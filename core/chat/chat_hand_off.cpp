/*
 * Carries files and a question from another page to the chat: the files travel on the page
 * context's list, the question in the address.
 */
#include "core/chat/chat_hand_off.hpp"

#include <algorithm>
#include <iterator>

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
  std::move(files.begin(), files.end(), std::back_inserter(handOff));
  // Encoding keeps a file name with "&" or "#" from cutting the question short.
  auto path = "/?q=" + percentEncode(question);
  if (!intent.empty()) path += "&intent=" + percentEncode(intent);
  // Comes last, so the files are already on the list when the chat opens.
  context.navigate(path);
}

}  // namespace tavrel
