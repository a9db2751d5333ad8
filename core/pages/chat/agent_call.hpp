#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/chat/agent_stream.hpp"
#include "core/chat/answer/streaming_bubble.hpp"
#include "core/chat/answer/working_row_view.hpp"
#include "core/page/page_context.hpp"
#include "core/page/page_tasks.hpp"

namespace tavrel {

// The chat's call to the agent, from its start until the send finishes: the stream and its
// cancellation, the answer so far, the working row (plan, tool progress, findings, running
// tools) and the streaming bubble that shows the answer while it grows.
class AgentCall {
 public:
  // What the page hears of the running call; nothing is heard of a call that was cancelled or
  // finished, or once the call is gone.
  struct Listener {
    std::function<void()> pageChanged;  // thinking shown or hidden, the first text arrived
    std::function<void()> liveChanged;  // once per burst of stream events
    std::function<void(json interaction)> interactionRequired;
    std::function<void(const AgentCompletion&)> completed;
    std::function<void(std::string_view message, std::string_view code)> failed;
    std::function<void()> returned;  // the stream ended without completing or failing
  };
  // What the working row shows of the page's own steps.
  struct LiveFacts {
    bool evaluating = false;
    bool agentMode = true;
    std::optional<std::chrono::milliseconds> elapsed;
  };

  AgentCall(PageContext& context, Listener listener);
  // The bubble's slices are retired: the next page's blocks reuse the names.
  ~AgentCall();
  AgentCall(const AgentCall&) = delete;
  AgentCall& operator=(const AgentCall&) = delete;

  bool running() const { return running_; }
  bool thinking() const { return thinking_; }
  const std::string& answer() const { return answer_; }
  // The conversation the service said it started for this answer ("" when it did not say).
  const std::string& startedId() const { return startedId_; }

  void start(AgentRequest request);
  // Ends the stream (its transfer is aborted); what it still reports is dropped.
  void cancel();
  // The send is over: the call stops running and its bubble starts afresh.
  void finish();
  // A decision gate's step begins: the last answer's tools and findings are not its own.
  void clearProgress() { progress_ = WorkingRow{}; }

  // The "chat.live" slice; publishes the bubble's new block slices first.
  json liveState(const LiveFacts& facts);

 private:
  Task<void> run(PageTasks::Ticket ticket, AgentRequest request);
  StreamCallbacks callbacks(PageTasks::Ticket ticket);
  void onToken(std::string_view text);
  void scheduleLive();
  void resetBubble();

  PageContext& context_;
  Listener listener_;
  bool running_ = false;
  bool thinking_ = false;
  std::string answer_;
  std::string startedId_;
  WorkingRow progress_;
  StreamingBubble bubble_;
  bool liveScheduled_ = false;
  PageTasks tasks_;  // the stream; its tickets go stale when the call is cancelled or finished
};

}  // namespace tavrel
