/*
 * Runs the AI Feed page: intents change the page's fields, start coroutines for the service calls
 * and publish a fresh view after each change. A coroutine checks its ticket after each wait and
 * stops if it is no longer current, before it touches the page's fields. A successful load sorts
 * and publishes the insights, then marks them read; generating ends in such a load, while
 * investigating leaves for the conversation it started.
 */
#include "core/pages/insights/insights_page.hpp"

#include <array>
#include <utility>

#include "core/pages/insights/insight_maps.hpp"
#include "core/pages/insights/insights_view.hpp"
#include "core/services/url_encoding.hpp"

namespace tavrel {
namespace {

std::string messageOr(const ApiError& error, std::string fallback) {
  return error.message.empty() ? std::move(fallback) : error.message;
}

}  // namespace

InsightsPage::InsightsPage(PageContext& context) : context_(context), tasks_(context.windowTasks()) {
  // `loading_` starts out true, so this first publish already shows the loading state while the
  // list is fetched.
  publish();
  tasks_.spawn(load(tasks_.ticket()));
}

void InsightsPage::onIntent(std::string_view name, const json& args) {
  using Handler = void (InsightsPage::*)(const json&);
  static constexpr std::array<std::pair<std::string_view, Handler>, 4> kIntents{{
      {"refresh", &InsightsPage::refresh},
      {"generate", &InsightsPage::generate},
      {"selectTab", &InsightsPage::selectTab},
      {"investigate", &InsightsPage::investigate},
  }};
  // A name outside the table is ignored.
  for (const auto& [intent, handler] : kIntents)
    if (intent == name) return (this->*handler)(args);
}

void InsightsPage::refresh(const json&) {
  // Also covers the first load: a refresh sent before it ends does nothing.
  if (loading_) return;
  loading_ = true;
  error_.clear();
  publish();
  tasks_.spawn(load(tasks_.ticket()));
}

void InsightsPage::generate(const json&) {
  // Refused during a load as well, because generating ends with a load of its own.
  if (loading_ || generating_) return;
  generating_ = true;
  error_.clear();
  publish();
  tasks_.spawn(generateInsights(tasks_.ticket()));
}

void InsightsPage::selectTab(const json& args) {
  const auto tab = stringField(args, "tab").value_or("");
  if (!isInsightsTab(tab) || tab == tab_) return;
  tab_ = tab;
  publish();
}

void InsightsPage::investigate(const json& args) {
  const auto id = stringField(args, "id").value_or("");
  if (id.empty()) return;
  error_.clear();
  publish();
  tasks_.spawn(startInvestigation(tasks_.ticket(), id));
}

Task<void> InsightsPage::load(PageTasks::Ticket ticket) {
  // The failure is kept and handled after the try block, so success and failure pass the same
  // ticket check.
  std::optional<ApiError> failure;
  json answer;
  try {
    answer = co_await context_.api().apiGet("/ai/insights");
  } catch (const ApiError& e) {
    failure = e;
  }
  if (!ticket.current()) co_return;
  if (failure) {
    error_ = messageOr(*failure, "Could not load the AI Feed");  // the list shown stays
  } else {
    insights_ = sortByDetection(insightsOf(answer));
  }
  loading_ = false;
  publish();
  // Comes after the publish, so the list does not wait for the organisation lookup. After a failed
  // load nothing is marked.
  if (!failure) co_await markRead(ticket);
}

Task<void> InsightsPage::markRead(PageTasks::Ticket ticket) {
  const auto organisation = co_await context_.identity().organisationIdOf();
  if (!ticket.current() || !organisation) co_return;
  // Marks the whole loaded list, not just the insights of the selected tab.
  markInsightsRead(context_.localStorage(), context_.insightsRead(), *organisation, insights_,
                   context_.clock().nowMs());
}

Task<void> InsightsPage::generateInsights(PageTasks::Ticket ticket) {
  std::optional<ApiError> failure;
  try {
    co_await context_.api().apiPost("/ai/insights/generate", json::object());
  } catch (const ApiError& e) {
    failure = e;
  }
  if (!ticket.current()) co_return;
  if (failure) {
    error_ = messageOr(*failure, "Could not generate new insights");
  } else {
    // load expects the flag to be set by its caller. `generating_` stays true until that load and
    // its read marking are done, which holds off a second generate.
    loading_ = true;
    publish();
    co_await load(ticket);
    if (!ticket.current()) co_return;
  }
  generating_ = false;
  publish();
}

// `insightId` is taken by value so that it lives in the coroutine's frame; a reference to the
// caller's local would dangle after the first wait.
Task<void> InsightsPage::startInvestigation(PageTasks::Ticket ticket, std::string insightId) {
  std::optional<ApiError> failure;
  json answer;
  try {
    answer = co_await context_.api().apiPost("/ai/insights/" + percentEncode(insightId) + "/investigate",
                                             json::object());
  } catch (const ApiError& e) {
    failure = e;
  }
  if (!ticket.current()) co_return;
  const auto conversationId = stringField(answer, "conversationId").value_or("");
  // The empty message makes messageOr pick the fixed text below.
  if (!failure && conversationId.empty()) failure = ApiError("", 0);  // no conversation to open
  if (failure) {
    error_ = messageOr(*failure, "Could not start the investigation");
    publish();
    co_return;
  }
  const auto prompt = stringField(answer, "prompt").value_or("");
  // Encoding keeps a prompt with "&" or "#" in one piece; unencoded, it would end the `q` value
  // early.
  context_.navigate("/c/" + percentEncode(conversationId) + "?q=" + percentEncode(prompt) + "&from=feed");
}

void InsightsPage::publish() {
  const auto& config = context_.pageConfig();
  const auto locale = context_.locale();
  // The input holds views of the fields and of the locals above, so these must outlive the
  // insightsView call.
  InsightsViewInput input{
      .insights = insights_,
      .loading = loading_,
      .generating = generating_,
      .error = error_,
      .tab = tab_,
      .portalUrl = config.portalUrl,
      .nowMs = context_.clock().nowMs(),
      .locale = locale,
  };
  context_.publish("page.insights", insightsView(input));
}

}  // namespace tavrel
