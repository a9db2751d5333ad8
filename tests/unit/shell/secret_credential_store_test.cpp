#include "shell/platform/secret_credential_store.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavrel {
namespace {

// With no Secret Service to reach, the value still works for this run, and only in memory.
TEST(SecretCredentialStore, KeepsValuesInMemoryWhenNoSecretServiceAnswers) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrel-test-bus", 1);
  SecretCredentialStore store;
  EXPECT_EQ(store.load("cookieFallback"), std::nullopt);
  EXPECT_TRUE(store.inMemory());
  store.save("cookieFallback", R"({"a_session_x":"secret"})");
  EXPECT_EQ(store.load("cookieFallback"), R"({"a_session_x":"secret"})");
  store.remove("cookieFallback");
  EXPECT_EQ(store.load("cookieFallback"), std::nullopt);
}

}  // namespace
}  // namespace tavrel
