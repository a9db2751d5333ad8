#pragma once
#include <optional>
#include <stdexcept>
#include <string>

namespace tavrel {

// The one failure of the service client: `message` is shown as it stands, `status` is the HTTP
// status (0 when the service could not be reached), `code` the error body's code ("NETWORK"
// when unreachable).
class ApiError : public std::runtime_error {
 public:
  ApiError(std::string message, int status, std::optional<std::string> code = std::nullopt)
      : std::runtime_error(message), message(std::move(message)), status(status), code(std::move(code)) {}

  std::string message;
  int status;
  std::optional<std::string> code;
};

}  // namespace tavrel
