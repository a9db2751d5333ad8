/*
 * Reads the arguments in one pass that collects flags and values, then rejects combinations that
 * do not belong together and picks the mode, which stays Desktop without --serve or --check.
 */
#include "shell/command_line.hpp"

#include <charconv>
#include <string_view>

namespace tavrel {
namespace {

// The whole text must be one number from 0 to 65535: "80x", "-1" and "70000" give nothing.
std::optional<unsigned short> portOf(std::string_view text) {
  unsigned short port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return port;
}

}  // namespace

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  bool serve = false, check = false, portGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Returns at once, so later arguments go unread, though a bad earlier one has already failed.
    if (argument == "--version") return CommandLine{.mode = CommandLine::Mode::Version};
    if (argument == "--help") return CommandLine{.mode = CommandLine::Mode::Help};
    if (argument == "--automation") {
      line.automation = true;
    } else if (argument == "--serve") {
      serve = true;
    } else if (argument == "--check") {
      check = true;
    } else if (argument == "--port" && i + 1 < argc) {
      auto port = portOf(argv[++i]);
      if (!port) return std::nullopt;
      line.port = *port;
      portGiven = true;
    } else if (argument == "--email" && i + 1 < argc) {
      line.email = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  if (serve + check + line.automation > 1) return std::nullopt;
  if (portGiven && !serve) return std::nullopt;
  // An address is required with --check and refused without it; an empty one counts as not given.
  if (!line.email.empty() != check) return std::nullopt;
  if (serve) line.mode = CommandLine::Mode::Serve;
  if (check) line.mode = CommandLine::Mode::Check;
  return line;
}

}  // namespace tavrel
