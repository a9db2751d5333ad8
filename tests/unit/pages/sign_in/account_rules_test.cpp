#include <gtest/gtest.h>

#include "core/pages/registration/registration_page.hpp"
#include "core/pages/sign_in/sign_in_page.hpp"

namespace tavrel {
namespace {

TEST(AccountRules, PasswordAnswersEchoAtMostTwelveDots) {
  struct Case {
    std::string_view password;
    std::size_t dots;
  };
  for (auto [password, dots] :
       std::initializer_list<Case>{{"12345678901234567890", 12}, {"12345", 5}, {"äöü€", 4}, {"", 0}}) {
    std::string want;
    for (std::size_t i = 0; i < dots; ++i) want += "•";
    EXPECT_EQ(passwordEcho(password), want) << password;
  }
}

TEST(AccountRules, TheRegistrationRequestFallsBackToTheEmail) {
  struct Case {
    SignInForm form;
    const char* name;
    const char* organisation;
  };
  for (const auto& [form, name, organisation] : std::initializer_list<Case>{
           {{"", "", "a@b.test", "pw"}, "a@b.test", "a@b.test's Organisation"},
           {{"Ann", "", "a@b.test", "pw"}, "Ann", "Ann's Organisation"},
           {{"Ann", "Acme", "a@b.test", "pw"}, "Ann", "Acme"},
       }) {
    EXPECT_EQ(registrationRequest(form, "token"), (json{{"name", name},
                                                        {"email", "a@b.test"},
                                                        {"password", "pw"},
                                                        {"organisationName", organisation},
                                                        {"captchaToken", "token"}}));
  }
}

}  // namespace
}  // namespace tavrel
