/*
 * Builds the shared Appwrite errors and turns an error into its HTTP answer. The functions only
 * return the error; the code that calls them throws it or passes it to appwriteErrorResponse,
 * which writes the status both on the response and as "code" in the body.
 */
#include "sandbox/appwrite_error.hpp"

namespace tavrel::sandbox {

Response appwriteErrorResponse(const AppwriteError& error) {
  auto response = Response::json(
      static_cast<http::status>(error.status),
      Json{{"message", error.what()}, {"code", error.status}, {"type", error.type}, {"version", "1.5.7"}});
  response.headers.emplace_back("Cache-Control", "no-cache, no-store, must-revalidate");
  // The error's own headers are appended after Cache-Control and replace nothing already in the
  // list.
  response.headers.insert(response.headers.end(), error.headers.begin(), error.headers.end());
  return response;
}

AppwriteError rateLimitExceeded() {
  return {429, "general_rate_limit_exceeded",
          "Rate limit for the current endpoint has been exceeded. Please try again after some time."};
}

AppwriteError guestMissingScope() {
  return {401, "general_unauthorized_scope", "User (role: guests) missing scope (account)"};
}

AppwriteError userUnauthorized() {
  return {401, "user_unauthorized", "The current user is not authorized to perform the requested action."};
}

// The base of the other 400 errors here, which differ only in their message: missingParam("email")
// says Param "email" is not optional.
AppwriteError invalidArgument(const std::string& message) {
  return {400, "general_argument_invalid", message};
}

AppwriteError invalidJsonBody() {
  return invalidArgument("The request body is not a valid JSON object.");
}

AppwriteError missingParam(const std::string& name) {
  return invalidArgument("Param \"" + name + "\" is not optional.");
}

AppwriteError sessionNotFound() {
  return {404, "user_session_not_found", "The current user session could not be found."};
}

AppwriteError routeNotFound() {
  return {404, "general_route_not_found",
          "The requested route was not found. Please refer to the API docs and try again."};
}

}  // namespace tavrel::sandbox
