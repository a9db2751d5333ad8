/*
 * Finds the window program relative to the running executable and turns this process into it, so
 * after a successful execv nothing below it runs.
 */
#include "shell/window_program.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

namespace tavrel {

int openWindowProgram(const char* programName, bool automation) {
  std::error_code code;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", code);
  const std::filesystem::path program = (self.parent_path() / TAVREL_WINDOW_PROGRAM).lexically_normal();
  if (!code) {
    std::vector<char*> args{const_cast<char*>(programName)};
    if (automation) args.push_back(const_cast<char*>("--automation"));
    args.push_back(nullptr);
    execv(program.c_str(), args.data());
  }
  // Reached only on failure: code tells of a failed link lookup, errno of a failed execv, saved
  // before the output can change it.
  const int error = code ? code.value() : errno;
  std::cerr << "Tavrel Agent could not start its window (" << program.string()
            << "): " << std::strerror(error) << "\n";
  return 1;
}

}  // namespace tavrel
