#pragma once
#include <memory>
#include <string>

namespace tavrel::test {

// A file's bytes, shared as the readers take them.
inline std::shared_ptr<const std::string> sharedBytes(std::string bytes) {
  return std::make_shared<const std::string>(std::move(bytes));
}

}  // namespace tavrel::test
