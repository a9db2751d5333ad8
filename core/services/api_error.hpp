#pragma once
#include <optional>
#include <stdexcept>
#include <string>

#include "core/base/shown_failure.hpp"

namespace tavrel {

// The one failure of the service client: `message` is shown as it stands, `status` is the HTTP
// status (0 when the service could not be reached), `code` the error body's code ("NETWORK"
// when unreachable).
class ApiError : public ShownFailure {
 public:
  ApiError(std::string message, int status, std::optional<std::string> code = std::nullopt)
      : ShownFailure(message), message(std::move(message)), status(status), code(std::move(code)) {}

  std::string message;
  int status;
  std::optional<std::string> code;
};

}  // namespace tavrel
