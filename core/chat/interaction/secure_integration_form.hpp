#pragma once
#include <optional>
#include <string>

#include "core/base/json_text.hpp"
#include "core/page/page_context.hpp"
#include "core/page/page_tasks.hpp"
#include "core/platform/asio.hpp"

namespace tavrel {

// The secure integration setup form of an "integration_setup" interaction. Credentials are
// written straight into the workspace's integrations_config and never echoed, logged or
// pre-filled.
class SecureIntegrationForm {
 public:
  explicit SecureIntegrationForm(PageContext& context);

  // A new interaction: the form starts from its `integration` values (credentials empty).
  void start(const json& interaction);
  bool saving() const { return saving_; }

  // saveSecureIntegration with the values the user typed (keys as in the view state's fields).
  // The trimmed integration name when saved, so that the chat continues the conversation;
  // nullopt when the form shows an error instead.
  Task<std::optional<std::string>> save(json values);

  // The form (SecureFormView of web/src/chat/ChatStates.ts).
  json viewState() const;

 private:
  PageContext& context_;
  json interaction_;
  bool saving_ = false;
  std::string error_;
  // Only for tickets: they go stale with the form, so that a save resuming after the page left
  // touches nothing of it.
  PageTasks lifetime_;
};

}  // namespace tavrel
