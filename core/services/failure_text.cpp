/*
 * Chooses the text a user reads for a failure, by the kind of HTTP error or the type of the
 * exception, and shortens long texts. Where the failure has no message meant for the user, the
 * caller's own wording is used.
 */
#include "core/services/failure_text.hpp"

#include "core/base/shown_failure.hpp"
#include "core/base/utf8_text.hpp"
#include "core/services/api_error.hpp"

namespace tavrel {

std::string shortErrorText(std::string_view text) {
  // Equal byte sizes mean nothing was cut. A text of 301 characters keeps 300 and gains the "…".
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

std::string failureText(const std::exception& failure, std::string_view fallback) {
  if (const auto* api = dynamic_cast<const ApiError*>(&failure))
    return api->message.empty() ? std::string(fallback) : api->message;
  // Other exceptions, such as std::bad_alloc, yield the fallback, so their internal wording does
  // not reach the user.
  const auto* shown = dynamic_cast<const ShownFailure*>(&failure);
  return shown && *shown->what() ? std::string(shown->what()) : std::string(fallback);
}

std::string failureText(const std::exception_ptr& failure, std::string_view fallback) {
  if (!failure) return std::string(fallback);
  try {
    // Rethrowing is the way to get at the exception's type; one not derived from std::exception
    // ends at the fallback.
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return failureText(e, fallback);
  } catch (...) {
  }
  return std::string(fallback);
}

}  // namespace tavrel
