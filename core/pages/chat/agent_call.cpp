/*
 * Runs an agent stream for a page and turns its events into listener calls and live view state.
 * start() resets what the last call left and spawns run(), which awaits the stream with callbacks
 * bound to one ticket. Those callbacks record text, tools, plan, progress and findings in members
 * and ask scheduleLive() for a redraw; liveState() then builds the view from the members. The
 * ticket decides whether a late event still counts: start(), cancel() and finish() each make the
 * earlier tickets stale.
 */
#include "core/pages/chat/agent_call.hpp"

#include <algorithm>

#include "core/chat/interaction/interaction_request.hpp"

namespace tavrel {
namespace {

// The first five findings with distinct titles are kept; a sixth is dropped.
constexpr std::size_t kMaxFindings = 5;

}  // namespace

AgentCall::AgentCall(PageContext& context, Listener listener)
    : context_(context), listener_(std::move(listener)), tasks_(context.windowTasks()) {}

AgentCall::~AgentCall() {
  resetBubble();
}

void AgentCall::start(AgentRequest request) {
  // A stream that still runs goes on to its end, but its ticket is now stale, so its late events
  // cannot write into the state reset below.
  tasks_.restart();
  running_ = true;
  thinking_ = true;
  answer_.clear();
  startedId_.clear();
  progress_ = WorkingRow{};
  resetBubble();
  // The ticket must be taken after the restart above, or the new call would be stale from its
  // first event.
  tasks_.spawn(run(tasks_.ticket(), std::move(request)));
}

// Leaves running_, the answer and the bubble as they are, so the caller can still use the partial
// answer; finish() has to follow to reset them.
void AgentCall::cancel() {
  tasks_.cancel();
}

void AgentCall::finish() {
  tasks_.restart();
  running_ = false;
  thinking_ = false;
  // The restart above also drops a redraw that waits in post(). Its flag must go with it: left
  // true, scheduleLive() would never post again.
  liveScheduled_ = false;
  progress_.runningTools.clear();
  resetBubble();
}

json AgentCall::liveState(const LiveFacts& facts) {
  json bubble = json::array();
  // After finish() the bubble is sent empty, although answer_ still holds the text.
  const bool partial = running_ && !answer_.empty();
  std::size_t settled = 0;
  std::string settledSlices;
  if (partial) {
    auto frame = bubble_.update(answer_);
    for (auto& [slice, value] : frame.newSlices) context_.publish(slice, std::move(value));
    bubble = std::move(frame.bubble);
    settled = frame.settled;
    settledSlices = std::move(frame.settledSlices);
  }
  // A call that has no text yet counts as working; once answer_ is "Hi", with no thinking,
  // evaluation or running tool, the row disappears.
  const bool working =
      thinking_ || facts.evaluating || !progress_.runningTools.empty() || (running_ && !partial);
  // Stays null when nothing is working.
  json row;
  if (working) {
    auto shown = progress_;
    shown.thinking = thinking_;
    shown.evaluating = facts.evaluating;
    shown.sending = running_;
    shown.agentMode = facts.agentMode;
    shown.elapsed = facts.elapsed;
    row = workingRowView(shown);
  }
  return json{{"bubble", std::move(bubble)},
              {"settled", settled},
              {"settledSlices", std::move(settledSlices)},
              {"working", std::move(row)}};
}

Task<void> AgentCall::run(PageTasks::Ticket ticket, AgentRequest request) {
  // The page, and this call with it, may be gone when the stream ends: only the ticket is
  // looked at before anything else.
  auto& api = context_.api();
  auto& identity = context_.identity();
  auto reports = callbacks(ticket);
  std::exception_ptr failure;
  try {
    co_await streamAgentMessage(api, identity, std::move(request), std::move(reports));
  } catch (...) {
    // Held back so that the listener hears returned() first; the rethrow below then hands the
    // failure to the task group, which logs it.
    failure = std::current_exception();
  }
  // If the completed or failed handler called finish(), the ticket is stale by now and the call is
  // not ended a second time.
  if (ticket.current()) listener_.returned();
  if (failure) std::rethrow_exception(failure);
}

StreamCallbacks AgentCall::callbacks(PageTasks::Ticket ticket) {
  return {
      .onThinking =
          [this, ticket] {
            // The ticket comes first in the condition: once the call is gone, reading thinking_
            // would touch a destroyed object.
            if (!ticket.current() || thinking_) return;
            thinking_ = true;
            listener_.pageChanged();
            scheduleLive();
          },
      .onToolStart =
          [this, ticket](std::string_view tool) {
            if (!ticket.current()) return;
            auto& running = progress_.runningTools;
            // A tool that starts again while listed is not added twice.
            if (std::find(running.begin(), running.end(), tool) == running.end()) running.emplace_back(tool);
            if (std::exchange(thinking_, false)) listener_.pageChanged();
            scheduleLive();
          },
      .onToolComplete =
          [this, ticket](std::string_view tool, bool) {
            if (!ticket.current()) return;
            auto& running = progress_.runningTools;
            running.erase(std::remove(running.begin(), running.end(), tool), running.end());
            scheduleLive();
          },
      .onEvent =
          [this, ticket](std::string_view name, const json& payload) {
            if (!ticket.current()) return;
            if (name == "session.started") {
              // Kept for an answer that breaks off: the service holds the conversation already.
              const auto* id = firstPresent(payload, {"conversationId", "conversation_id"});
              if (id && id->is_string()) startedId_ = id->get<std::string>();
            } else if (name == "interaction.required") {
              listener_.interactionRequired(interactionRequestOf(payload));
            }
          },
      .onPlan =
          [this, ticket](const AgentPlan& plan) {
            if (!ticket.current()) return;
            progress_.plan = plan;
            scheduleLive();
          },
      .onProgress =
          [this, ticket](const ToolProgress& report) {
            if (!ticket.current()) return;
            auto& entries = progress_.progress;
            const auto entry = std::find_if(entries.begin(), entries.end(),
                                            [&](const ToolProgress& p) { return p.tool == report.tool; });
            // The latest report of a tool replaces its earlier one in place, so the entries keep
            // the order in which the tools first reported.
            if (entry == entries.end())
              entries.push_back(report);
            else
              *entry = report;
            scheduleLive();
          },
      .onFinding =
          [this, ticket](const AgentFinding& finding) {
            if (!ticket.current()) return;
            auto& findings = progress_.findings;
            const bool listed = std::any_of(findings.begin(), findings.end(),
                                            [&](const AgentFinding& f) { return f.title == finding.title; });
            // Unlike progress, a repeated finding does not replace the first one of its title.
            if (listed || findings.size() >= kMaxFindings) return;
            findings.push_back(finding);
            scheduleLive();
          },
      .onToken =
          [this, ticket](std::string_view text) {
            if (ticket.current()) onToken(text);
          },
      .onComplete =
          [this, ticket](const AgentCompletion& completion) {
            if (ticket.current()) listener_.completed(completion);
          },
      .onError =
          [this, ticket](std::string_view message, std::string_view code) {
            if (ticket.current()) listener_.failed(message, code);
          },
  };
}

void AgentCall::onToken(std::string_view text) {
  // Taken before the append; an empty first token leaves the answer empty, so the next one still
  // counts as first.
  const bool first = answer_.empty();
  answer_ += text;
  thinking_ = false;
  // The first text replaces the empty page and hides the cards.
  if (first && !answer_.empty()) listener_.pageChanged();
  scheduleLive();
}

// The live area is redrawn once the current burst of stream events has been handled.
void AgentCall::scheduleLive() {
  // Ten tokens in one burst set the flag once and post one redraw; the posted action clears it
  // before it calls the listener, so events after that can post again.
  if (std::exchange(liveScheduled_, true)) return;
  tasks_.post([this] {
    if (std::exchange(liveScheduled_, false)) listener_.liveChanged();
  });
}

void AgentCall::resetBubble() {
  for (const auto& slice : bubble_.reset()) context_.retire(slice);
}

}  // namespace tavrel
