#include "core/services/failure_text.hpp"

#include "core/base/utf8_text.hpp"

namespace tavrel {

std::string shortErrorText(std::string_view text) {
  const auto kept = firstCharacters(text, kMaxErrorTextCharacters);
  return kept.size() == text.size() ? std::string(text) : std::string(kept) + "…";
}

std::string noAnswerText(const HttpError& error, std::string_view service, std::string_view unreachable) {
  switch (error.kind()) {
    case HttpError::Kind::Untrusted:
    case HttpError::Kind::Refused:
      return "Cannot reach " + std::string(service) + ". " + error.what() + ".";
    default:
      return std::string(unreachable);
  }
}

}  // namespace tavrel
