/*
 * Sorts files into kinds by the end of their name alone, without looking at their contents, and
 * strips extensions.
 */
#include "core/chat/profile/file_names.hpp"

#include <algorithm>
#include <initializer_list>

namespace tavrel {

namespace {

char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the characters of the name are lower-cased for the comparison, so the endings passed in
// must be lower case already.
bool endsWithAny(std::string_view name, std::initializer_list<std::string_view> endings) {
  return std::any_of(endings.begin(), endings.end(), [&](std::string_view ending) {
    return name.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) { return a == asciiLower(b); });
  });
}

}  // namespace

std::string stripExtension(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  // Only the last extension goes, so "a.tar.gz" becomes "a.tar". A name whose last dot comes first
  // or last, such as ".env" or "notes.", is returned unchanged.
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == fileName.size()) return std::string(fileName);
  return std::string(fileName.substr(0, dot));
}

bool isSpreadsheetName(std::string_view fileName) {
  return endsWithAny(fileName, {".csv", ".xlsx", ".xls"});
}

bool isWorkbookName(std::string_view fileName) {
  return endsWithAny(fileName, {".xlsx", ".xls"});
}

// The first matching group wins, and a name that matches none, or has no extension, is "other".
std::string attachmentKind(std::string_view fileName) {
  if (isSpreadsheetName(fileName)) return "spreadsheet";
  if (endsWithAny(fileName, {".pdf", ".doc", ".docx", ".txt", ".md", ".rtf", ".ppt", ".pptx"}))
    return "document";
  if (endsWithAny(fileName, {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp", ".svg"})) return "image";
  return "other";
}

}  // namespace tavrel
