/*
 * Default dialogs that send a question or a file to the view through askView and await its answer.
 */
#include "core/page/page_context.hpp"

namespace tavrel {

Task<bool> PageContext::confirm(std::string message) {
  json args{{"message", std::move(message)}};
  try {
    const auto answer = co_await askView("confirm", std::move(args));
    co_return answer.is_boolean() && answer.get<bool>();
  } catch (const std::exception&) {
    // Not asked, not answered.
  }
  co_return false;
}

Task<bool> PageContext::saveTextFile(std::string fileName, std::string text, std::string mediaType) {
  json args{{"fileName", std::move(fileName)},
            {"text", std::move(text)},
            {"mimeType", mediaType + ";charset=utf-8"}};
  // The answer is not read; a failure passes to the caller, whereas confirm turns it into false.
  co_await askView("saveFile", std::move(args));
  co_return true;
}

}  // namespace tavrel
