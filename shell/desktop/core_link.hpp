#pragma once
#include <functional>
#include <string>

#include "shell/common/file_upload.hpp"

namespace tavrel {

// How the GTK side hands the view's traffic to the core; each call hops to the core thread.
struct CoreLink {
  std::function<void(std::string message)> message;
  std::function<void(FileUpload upload, std::string bytes)> file;
};

}  // namespace tavrel
