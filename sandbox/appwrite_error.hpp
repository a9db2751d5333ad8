#pragma once
// Appwrite's failure: an HTTP status, an error type and a message, answered as
// {"message","code","type","version"}.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/http_message.hpp"

namespace tavrel::sandbox {

struct AppwriteError : std::runtime_error {
  AppwriteError(int status, std::string type, const std::string& message)
      : std::runtime_error(message), status(status), type(std::move(type)) {}
  int status;
  std::string type;
  std::vector<std::pair<std::string, std::string>> headers;  // sent with the error
};

Response appwriteErrorResponse(const AppwriteError& error);

// The errors several routes share.
AppwriteError guestMissingScope();  // a guest calling an account route
AppwriteError userUnauthorized();
AppwriteError invalidArgument(const std::string& message);
AppwriteError invalidJsonBody();
AppwriteError missingParam(const std::string& name);
AppwriteError sessionNotFound();
AppwriteError routeNotFound();
AppwriteError rateLimitExceeded();

}  // namespace tavrel::sandbox
