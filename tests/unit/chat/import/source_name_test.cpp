/*
 * Checks that file names differing in extension, separators or letter case reduce to one plain
 * form.
 */
#include <gtest/gtest.h>

#include "core/services/data_source_listing.hpp"

namespace tavrel {
namespace {

TEST(NormaliseSourceName, DropsTheExtensionJoinsSeparatorsAndLowerCases) {
  struct Case {
    std::string_view in, want;
  };
  // "  Q1 -_ Plan\t.md" loses ".md", its inner run of separators becomes one space and its outer
  // white space goes.
  for (auto [in, want] : std::initializer_list<Case>{
           {"Sales_Report-2024.xlsx", "sales report 2024"},
           {"sales report 2024.pdf", "sales report 2024"},
           {"  Q1 -_ Plan\t.md", "q1 plan"},
           {"sales.2024.csv", "sales.2024"},
           {"README", "readme"},
           {"notes.", "notes."},
           {".csv", ""},
           {"__--__", ""},
           {"Ünïcode\u00a0Name.txt", "ünïcode name"},
       })
    EXPECT_EQ(normaliseSourceName(in), want) << in;
}

}  // namespace
}  // namespace tavrel
