#pragma once
#include <exception>
#include <string>
#include <string_view>

#include "core/services/http_types.hpp"

namespace tavrel {

// Error texts from a service's answer are shown to the user; past this many characters they are
// cut (a service may answer with a whole page).
inline constexpr std::size_t kMaxErrorTextCharacters = 300;

// `text` cut to kMaxErrorTextCharacters characters, with "…" where it was cut.
std::string shortErrorText(std::string_view text);

// What the user is told when a request to `service` ("the Tavrel API") got no answer:
// `unreachable` for a failed connection, or the cause when the user can act on it (an untrusted
// certificate, an address or redirect the allowlist refused).
std::string noAnswerText(const HttpError& error, std::string_view service, std::string_view unreachable);

// The one table from a failure to what the user reads: the message of a ShownFailure (the
// services' own errors, ApiError among them, and the readers' errors) when it has one, else
// `fallback`, the text the caller gives for its step ("Authentication failed").
std::string failureText(const std::exception_ptr& failure, std::string_view fallback);
std::string failureText(const std::exception& failure, std::string_view fallback);

}  // namespace tavrel
