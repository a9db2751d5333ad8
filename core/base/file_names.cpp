/*
 * Cuts and tests file name endings as plain text, with no look at the file system.
 */
#include "core/base/file_names.hpp"

#include <algorithm>

namespace tavrel {

namespace {

char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string stripExtension(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  // A dot at the very start or end marks no extension: .profile stays whole, while a.tar.gz
  // becomes a.tar.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == fileName.size()) return std::string(fileName);
  return std::string(fileName.substr(0, dot));
}

bool hasExtension(std::string_view fileName, std::initializer_list<std::string_view> extensions) {
  // Letters of the file name alone are lowered, so callers must give the extensions in lower case:
  // .csv matches DATA.CSV, but .CSV would match nothing.
  return std::any_of(extensions.begin(), extensions.end(), [&](std::string_view extension) {
    return fileName.size() >= extension.size() &&
           std::equal(extension.begin(), extension.end(),
                      fileName.end() - static_cast<std::ptrdiff_t>(extension.size()),
                      [](char a, char b) { return a == asciiLower(b); });
  });
}

}  // namespace tavrel
