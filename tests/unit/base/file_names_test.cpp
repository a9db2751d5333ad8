/*
 * Checks stripExtension against a table of names; a failing row prints its name.
 */
#include "core/base/file_names.hpp"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

TEST(StripExtension, RemovesOnlyTheLastExtension) {
  struct Case {
    std::string_view name, want;
  };
  // A dot that starts or ends the name cuts nothing, while "a..csv" loses only ".csv".
  for (auto [name, want] : std::initializer_list<Case>{
           {"sales.2024.csv", "sales.2024"},
           {"notes", "notes"},
           {"trailing.", "trailing."},
           {".csv", ".csv"},  // nothing would remain
           {"a..csv", "a."},
           {"report.final.XLSX", "report.final"},
       })
    EXPECT_EQ(stripExtension(name), want) << name;
}

}  // namespace
}  // namespace tavrel
