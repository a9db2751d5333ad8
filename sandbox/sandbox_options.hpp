#pragma once
// The command line of tavrel-sandbox.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::sandbox {

struct SandboxOptions {
  unsigned short port = 47443;  // 0 picks a free port
  std::filesystem::path dataDir;
  bool seedDemo = false;
  std::optional<std::string> demoPassword;
  std::string projectId = "5f1a2b3c4d5e6f708192";
  std::string databaseId = "a1b2c3d4e5f60718293a";
  bool abuseLimits = false;  // Appwrite's rate limits of sign-in and document writes
};

// `environment` looks up XDG_DATA_HOME and HOME for the default data folder. Throws
// std::invalid_argument with a message fit for the user on a bad command line.
SandboxOptions parseSandboxOptions(const std::vector<std::string>& args,
                                   const std::function<const char*(const char*)>& environment);

extern const char* const kSandboxUsage;

}  // namespace tavrel::sandbox
