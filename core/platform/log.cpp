/*
 * Writes timestamped lines to stderr and, once a log file is open, to that file as well. Both go
 * through one process-wide sink, created on first use, whose mutex guards the file handle and
 * keeps lines from different threads whole. write() does not redact anything, so callers pass a
 * URL through redactUrl() first.
 */
#include "core/platform/log.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace tavrel::log {
namespace {

struct Sink {
  std::mutex mutex;  // the shell's threads may log too
  std::FILE* file = nullptr;
  Level minimum = Level::Info;
};

Level initialLevel() {
  const char* level = std::getenv("TAVREL_LOG_LEVEL");
  // Only the exact text "debug" lowers the level; other values and an unset variable mean Info.
  return level && std::string_view(level) == "debug" ? Level::Debug : Level::Info;
}

Sink& sink() {
  // A local static is initialized once even when threads race, and is ready for logging from other
  // static initializers.
  static Sink s{.minimum = initialLevel()};
  return s;
}

const char* name(Level level) {
  switch (level) {
    case Level::Debug:
      return "debug";
    case Level::Info:
      return "info";
    case Level::Warn:
      return "warn";
    case Level::Error:
      return "error";
  }
  return "?";
}

}  // namespace

void write(Level level, std::string_view message) {
  auto& s = sink();
  // Read without the lock, as the level does not change after the sink is created.
  if (level < s.minimum) return;
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::lock_guard lock(s.mutex);
  // The length is passed along because a string_view need not end in a null character.
  std::fprintf(stderr, "tavrel %s %s: %.*s\n", stamp, name(level), static_cast<int>(message.size()),
               message.data());
  if (s.file) {
    std::fprintf(s.file, "%s %s: %.*s\n", stamp, name(level), static_cast<int>(message.size()),
                 message.data());
    // Flushed per line, so that lines already written survive a crash of the process.
    std::fflush(s.file);
  }
}

bool openDefaultFile() {
  namespace fs = std::filesystem;
  fs::path dir;
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
    dir = state;
  else if (const char* home = std::getenv("HOME"); home && *home)
    dir = fs::path(home) / ".local" / "state";
  else
    return false;
  dir /= "tavrel-agent";
  std::error_code ec;
  // An error here is not checked: if the folder is missing, fopen() fails and the result is false.
  fs::create_directories(dir, ec);
  auto& s = sink();
  std::lock_guard lock(s.mutex);
  // A repeated call keeps the file already open.
  if (s.file) return true;
  s.file = std::fopen((dir / "tavrel.log").c_str(), "a");
  return s.file != nullptr;
}

std::string redactUrl(std::string_view url) {
  // Cut first, so that an "@" or "/" in the query cannot be taken for part of the authority.
  url = url.substr(0, url.find_first_of("?#"));
  // Userinfo ("user:password@") may sit between the scheme and the host.
  if (auto scheme = url.find("://"); scheme != std::string_view::npos) {
    const auto authorityStart = scheme + 3;
    const auto authorityEnd = url.find('/', authorityStart);
    const auto at = url.substr(0, authorityEnd).rfind('@');
    if (at != std::string_view::npos && at >= authorityStart)
      return std::string(url.substr(0, authorityStart)) + std::string(url.substr(at + 1));
  }
  return std::string(url);
}

}  // namespace tavrel::log
