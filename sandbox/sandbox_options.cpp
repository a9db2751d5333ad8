/*
 * Turns the command line into SandboxOptions, reporting each mistake as std::invalid_argument.
 * Arguments are read as pairs of option and value, and the helpers check a value before it is
 * stored. The data folder is settled last, so the environment is consulted only when no folder was
 * given.
 */
#include "sandbox/sandbox_options.hpp"

#include <stdexcept>

#include "sandbox/appwrite_ids.hpp"

namespace tavrel::sandbox {

// A const at namespace scope is normally private to its source file; the extern declaration in the
// header makes this one visible to others.
const char* const kSandboxUsage =
    "usage: tavrel-sandbox [--port N] [--data DIR] [--seed demo] [--demo-password P] [--project ID] "
    "[--database ID] [--abuse-limits on|off]";

namespace {

std::filesystem::path defaultDataDir(const std::function<const char*(const char*)>& environment) {
  // A variable that is set but empty counts as unset, so HOME is tried next.
  if (const char* data = environment("XDG_DATA_HOME"); data && *data)
    return std::filesystem::path(data) / "tavrel-sandbox";
  if (const char* home = environment("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "tavrel-sandbox";
  throw std::invalid_argument("neither XDG_DATA_HOME nor HOME is set; pass --data DIR");
}

unsigned short parsePort(const std::string& text) {
  // At most five digits reach std::stoul, so it cannot overflow: "65536" fails the range test,
  // "00080" gives 80, and a sign is refused as a non-digit.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(text) > 65535)
    throw std::invalid_argument("--port takes a number from 0 to 65535");
  return static_cast<unsigned short>(std::stoul(text));
}

std::string parseId(const std::string& option, const std::string& text) {
  if (!isValidId(text))
    throw std::invalid_argument(option + " takes an id of letters, digits, '.', '-' or '_'");
  return text;
}

}  // namespace

SandboxOptions parseSandboxOptions(const std::vector<std::string>& args,
                                   const std::function<const char*(const char*)>& environment) {
  SandboxOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto& option = args[i];
    // Every option takes a value, so args must begin with the first option and not the program
    // name. This test runs before the name is looked at, so a lone unknown option is told that it
    // needs a value.
    if (i + 1 >= args.size()) throw std::invalid_argument(option + " needs a value");
    const auto& value = args[++i];
    // Where an option restricts its value, the branch with the condition comes first and the bare
    // name after it reports the bad value. A repeated option overwrites the earlier one.
    if (option == "--port")
      options.port = parsePort(value);
    else if (option == "--data")
      options.dataDir = value;
    else if (option == "--seed" && value == "demo")
      options.seedDemo = true;
    else if (option == "--seed")
      throw std::invalid_argument("--seed knows only \"demo\"");
    else if (option == "--demo-password" && value.size() >= 8)
      options.demoPassword = value;
    else if (option == "--demo-password")
      throw std::invalid_argument("--demo-password needs at least 8 characters");
    else if (option == "--project")
      options.projectId = parseId(option, value);
    else if (option == "--database")
      options.databaseId = parseId(option, value);
    else if (option == "--abuse-limits" && (value == "on" || value == "off"))
      options.abuseLimits = value == "on";
    else if (option == "--abuse-limits")
      throw std::invalid_argument("--abuse-limits takes on or off");
    else
      throw std::invalid_argument("unknown option " + option);
  }
  if (options.dataDir.empty()) options.dataDir = defaultDataDir(environment);
  // Fixes a relative folder against the current directory now, so a later change of directory does
  // not move it.
  options.dataDir = std::filesystem::absolute(options.dataDir);
  return options;
}

}  // namespace tavrel::sandbox
