#pragma once
#include <string_view>

namespace tavrel::tabular {

// What the user is told when a workbook cannot be read.
namespace workbook_messages {
inline constexpr std::string_view kUnreadable = "Could not read this file";
inline constexpr std::string_view kTooLarge = "This workbook is too large to read.";
inline constexpr std::string_view kPasswordProtected =
    "This workbook is password-protected. Remove the password and try again.";
}  // namespace workbook_messages

// Throws a WorkbookError with `message`.
[[noreturn]] void failWorkbook(std::string_view message);

}  // namespace tavrel::tabular
