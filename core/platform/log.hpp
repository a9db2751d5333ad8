#pragma once
#include <string>
#include <string_view>

namespace tavrel::log {

enum class Level { Debug, Info, Warn, Error };

// Writes one line to stderr and, once openFile() succeeded, to the log file. Callers pass only
// what is safe to keep: method, host, path and status, never a token, cookie or password.
void write(Level level, std::string_view message);
inline void debug(std::string_view m) {
  write(Level::Debug, m);
}
inline void info(std::string_view m) {
  write(Level::Info, m);
}
inline void warn(std::string_view m) {
  write(Level::Warn, m);
}
inline void error(std::string_view m) {
  write(Level::Error, m);
}

// Opens $XDG_STATE_HOME/tavrel-agent/tavrel.log (or ~/.local/state/...); false when it cannot.
bool openDefaultFile();

// The URL without userinfo, query and fragment, which may carry secrets.
std::string redactUrl(std::string_view url);

}  // namespace tavrel::log
