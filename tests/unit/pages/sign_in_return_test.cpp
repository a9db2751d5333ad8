#include <gtest/gtest.h>

#include "core/pages/routes.hpp"

namespace tavrel {
namespace {

TEST(SignInReturn, AGuestComesBackToTheGuardedPageAskedFor) {
  struct Case {
    std::string_view asked, signIn;
  };
  for (auto [asked, signIn] : std::initializer_list<Case>{
           {"/", "/auth"},
           {"/c/abc", "/auth?next=%2Fc%2Fabc"},
           {"/c/a b&c=1", "/auth?next=%2Fc%2Fa%20b%26c%3D1"},
           {"/feed", "/auth?next=%2Ffeed"},
       })
    EXPECT_EQ(signInPathFor(resolveRoute(asked)), signIn) << asked;

  // What the sign-in route's `next` says, as the view read it from the address.
  struct Return {
    std::optional<std::string> next;
    std::string_view path;
  };
  for (const auto& [next, path] : std::initializer_list<Return>{
           {std::nullopt, "/"},
           {"/c/abc", "/c/abc"},
           {"/settings", "/settings"},
           {"/c/a b&c=1", "/c/a b&c=1"},
           {"/auth", "/"},
           {"/onboarding", "/"},
           {"/nowhere", "/"},
           {"//attacker.example/login", "/"},
           {"https://attacker.example", "/"},
           {"/c/abc/", "/"},
           {"", "/"},
       }) {
    std::map<std::string, std::string> query;
    if (next) query["next"] = *next;
    EXPECT_EQ(returnPathOf(resolveRoute("/auth", query)), path) << next.value_or("(none)");
  }
}

}  // namespace
}  // namespace tavrel
