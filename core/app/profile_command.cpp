#include "core/app/profile_command.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "core/base/json_text.hpp"
#include "core/chat/files/attachment_descriptor.hpp"
#include "core/chat/files/attachment_summary.hpp"
#include "core/tabular/profile/file_profile.hpp"
#include "core/tabular/profile/spreadsheet_names.hpp"

namespace tavrel {
namespace {

constexpr const char* kUsage = "usage: tavrel-agent profile [--json] FILE...\n";

// The file as the composer stages it: its name (no folders), its bytes; no media type, as a
// file from the command line has none from the platform.
std::optional<StagedFile> stagedFromDisk(const std::string& path, std::string& error) {
  std::error_code code;
  if (!std::filesystem::is_regular_file(path, code)) {
    error = code ? code.message() : "not a file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the file";
    return std::nullopt;
  }
  // Read into one buffer of the file's size: a growing stream buffer would copy the bytes over
  // and over, which costs a 20 MiB file more than its profile's parse. A file that grew since
  // its size was taken is read to its end.
  const auto size = std::filesystem::file_size(path, code);
  if (code) {
    error = code.message();
    return std::nullopt;
  }
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in) bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read the file";
    return std::nullopt;
  }
  return StagedFile{std::filesystem::path(path).filename().string(), "",
                    std::make_shared<const std::string>(std::move(bytes))};
}

}  // namespace

int runProfileCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool asJson = false;
  std::vector<std::string> paths;
  for (const auto& arg : args) {
    if (arg == "--json") {
      asJson = true;
    } else if (arg.starts_with("--") && arg != "--") {
      err << "tavrel-agent profile: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else if (arg != "--") {
      paths.push_back(arg);
    }
  }
  if (paths.empty()) {
    err << kUsage;
    return 2;
  }

  int status = 0;
  bool first = true;
  for (const auto& path : paths) {
    std::string error;
    const auto file = stagedFromDisk(path, error);
    std::optional<tabular::FileProfile> profile;
    if (file && tabular::isSpreadsheetName(file->name)) {
      try {
        profile = tabular::profileFile(file->name, file->content);
      } catch (const tabular::TabularReadError& e) {
        error = *e.what() ? e.what() : "Could not read this file";
      }
    }
    if (!error.empty()) {
      err << "tavrel-agent profile: " << path << ": " << error << "\n";
      status = 1;
      continue;
    }
    if (asJson) {
      const ordered_json line{{"profile", profile ? ordered_json(*profile) : ordered_json(nullptr)},
                              {"descriptor", describeAttachment(*file)}};
      out << toJsonText(line) << "\n";
      continue;
    }
    if (!first) out << "\n";
    first = false;
    if (profile) {
      out << buildAttachmentSummary(*profile, {.temporary = true, .fileName = file->name}) << "\n";
    } else {
      out << file->name << ": not a spreadsheet; the chat sends it to the agent as an upload\n";
    }
  }
  return status;
}

}  // namespace tavrel
