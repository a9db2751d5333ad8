// Running a JavaScript anchor: a script of bench/ run with Node.js (node on PATH) and the packages
// of web/node_modules, which prints its figures as one line of JSON.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json_text.hpp"

namespace tavrel::bench {

// A file in the temporary folder holding `bytes`, removed when this goes away. The name carries
// the process id, so that benches running at the same time do not share it.
class TemporaryFile {
 public:
  TemporaryFile(std::string_view name, std::string_view bytes)
      : path_(std::filesystem::temp_directory_path() /
              ("tavrel-" + std::to_string(getpid()) + "-" + std::string(name))) {
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~TemporaryFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The text in single quotes for the shell.
inline std::string shellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += '\'';
  return quoted;
}

// Runs `node bench/<script> <arguments…> <web folder>` and reads the JSON object on the last line
// it prints; nothing when node, the script or its packages are missing or fail.
inline std::optional<json> runNodeAnchor(std::string_view script, const std::vector<std::string>& arguments) {
  const std::filesystem::path source = TAVREL_SOURCE_DIR;
  std::string command = "node " + shellQuoted((source / "bench" / script).string());
  // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) about " " + std::string&&.
  for (const auto& argument : arguments) command.append(" ").append(shellQuoted(argument));
  command.append(" ").append(shellQuoted((source / "web").string()));
  std::string output;
  auto* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  char buffer[4096];
  while (auto got = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  if (pclose(pipe) != 0) return std::nullopt;
  while (!output.empty() && output.back() == '\n') output.pop_back();
  auto result = parseJson(std::string_view(output).substr(output.rfind('\n') + 1));
  if (!result || !result->is_object()) return std::nullopt;
  return result;
}

}  // namespace tavrel::bench
