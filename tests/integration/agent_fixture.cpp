/*
 * Drives single agent answers against the sandbox and turns their callbacks into a StreamRecord
 * that tests can compare. A request passes through streamAgentMessage with callbacks that write
 * into a record local to the helper, the fixture's io runs until the answer ends, and the record
 * is returned by value. The remaining helpers prepare the service's side: a second signed-in
 * account, and table rows stored as documents. SetUp has to run first, since the helpers rely on
 * the signed-in app.
 */
#include "tests/integration/agent_fixture.hpp"

#include <unistd.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>

namespace tavrel::test {
namespace {

// The callbacks keep a reference to `record`, so it must outlive the stream that uses them.
// Tokens, completions and errors go to lists of their own, which means their order relative to the
// events is not recorded. A failed tool is marked by a trailing "!", as in "tool_complete:x!".
StreamCallbacks recorderOf(StreamRecord& record) {
  auto event = [&record](std::string text) { record.events.push_back(std::move(text)); };
  return {
      .onThinking = [event] { event("thinking"); },
      .onToolStart = [event](std::string_view tool) { event("tool_start:" + std::string(tool)); },
      .onToolComplete = [event](std::string_view tool,
                                bool ok) { event("tool_complete:" + std::string(tool) + (ok ? "" : "!")); },
      .onEvent = [event](std::string_view name, const json&) { event("event:" + std::string(name)); },
      .onPlan = [event](const AgentPlan& plan) { event("plan:" + std::to_string(plan.tools.size())); },
      .onProgress = [event](const ToolProgress& p) { event("progress:" + p.tool + "|" + p.status); },
      .onFinding = [event](const AgentFinding& f) { event("finding:" + f.title + "|" + f.severity); },
      .onToken = [&record](std::string_view text) { record.tokens.emplace_back(text); },
      .onComplete =
          [&record](const AgentCompletion& completion) { record.completions.push_back(completion); },
      .onError =
          [&record](std::string_view message, std::string_view code) {
            record.errors.emplace_back(std::string(message), std::string(code));
          },
  };
}

}  // namespace

std::string StreamRecord::text() const {
  std::string all;
  for (const auto& token : tokens) all += token;
  return all;
}

void AgentFixture::SetUp() {
  CoreFixture::SetUp();
  sandbox->resetAgent();
  signIn(*app);
}

StreamRecord AgentFixture::stream(AgentRequest request, App* on) {
  App& target = on ? *on : *app;
  StreamRecord record;
  run(streamAgentMessage(target.api(), target.identity(), std::move(request), recorderOf(record)));
  return record;
}

StreamRecord AgentFixture::streamCancelled(AgentRequest request,
                                           const std::function<bool(const StreamRecord&)>& cancelWhen) {
  StreamRecord record;
  bool finished = false;
  asio::cancellation_signal signal;
  // The handler drops the exception and only marks the end, so the outcome has to be read from the
  // record.
  asio::co_spawn(io, streamAgentMessage(app->api(), app->identity(), std::move(request), recorderOf(record)),
                 asio::bind_cancellation_slot(signal.slot(), [&](std::exception_ptr) { finished = true; }));
  EXPECT_TRUE(runUntil(io, [&] { return finished || cancelWhen(record); }))
      << "the moment to cancel never came";
  // A coroutine started by co_spawn reacts only to terminal cancellation by default, so a weaker
  // type would go unnoticed.
  if (!finished) signal.emit(asio::cancellation_type::terminal);
  EXPECT_TRUE(runUntil(io, [&] { return finished; })) << "the cancelled stream did not end";
  return record;
}

std::unique_ptr<App> AgentFixture::newSignedInApp(CredentialStore& store) {
  // The counter separates accounts made within one process, and the process id separates runs that
  // share a sandbox.
  static int count = 0;
  const auto email = "agent" + std::to_string(++count) + "-" + std::to_string(getpid()) + "@tavrel.test";
  const std::string password = "another-long-password";
  const auto reply = sandbox->fetch(
      {"POST",
       "/v1/account",
       {{"X-Appwrite-Project", sandbox->env("TAVREL_APPWRITE_PROJECT")},
        {"Content-Type", "application/json"}},
       json{{"userId", "unique()"}, {"email", email}, {"password", password}, {"name", "Other"}}.dump()});
  EXPECT_EQ(reply.status, 201) << reply.body;
  auto other = makeApp(store);
  run(other->account().createEmailPasswordSession(email, password));
  return other;
}

void AgentFixture::importRows(const std::string& name, const std::vector<json>& rows) {
  const auto organisation = demoOrganisation();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    json raw = rows[i];
    // The index counts from 0 and the label from 1: the first row has _rowIndex 0, a key ending in
    // "_row_0" and the label "Row 1".
    raw["_rowIndex"] = i;
    raw["_totalRows"] = rows.size();
    json record{{"integration_id", "file_" + name},
                {"endpoint_id", "csv_" + name + ".csv"},
                {"source_type", "csv"},
                {"data_type", name},
                {"organisation_id", organisation},
                {"raw_data", raw.dump()},
                {"record_key", "csv_" + name + "_row_" + std::to_string(i)},
                {"label", name + " - Row " + std::to_string(i + 1)},
                {"synced_at", "2026-01-01T00:00:00.000Z"}};
    run(app->account().createDocument("integration_data", "unique()", std::move(record)));
  }
}

}  // namespace tavrel::test
