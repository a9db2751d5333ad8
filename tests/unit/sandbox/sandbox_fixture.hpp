#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/sandbox_process.hpp"

namespace tavrel::test {

using nlohmann::json;
using Headers = std::vector<std::pair<std::string, std::string>>;

// One sandbox for the whole program; scripts and the request log are reset before each test.
class SandboxTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;

  static HttpReply call(const std::string& method, const std::string& path, Headers headers = {},
                        std::optional<std::string> body = std::nullopt);
  // A /v1 call carrying the project header.
  static HttpReply appwrite(const std::string& method, const std::string& path, Headers headers = {},
                            const json& body = nullptr);

  struct Session {
    std::string fallback;  // the X-Fallback-Cookies header as received
    std::string value;     // the a_session_<project> value inside it
  };
  static Session signIn(const std::string& email, const std::string& password);
  static Session signInDemo() { return signIn(sandbox->demoEmail(), sandbox->demoPassword()); }
  static std::string jwtOf(const Session& session);
  // Creates an account with a fresh e-mail and returns that e-mail.
  static std::string createUser(const std::string& password);
  static std::string userIdOf(const std::string& jwt);
  static std::string organisationOf(const std::string& jwt);
  static std::string documentsPath(const std::string& collection);

  static inline std::unique_ptr<SandboxProcess> sandbox;
};

}  // namespace tavrel::test
