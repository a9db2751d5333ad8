/*
 * Loads, lists, opens, exports and deletes reports. An intent reaches its handler through a table;
 * handlers that need to wait spawn a coroutine, which writes its result into state_ and publishes
 * the whole of it. Loads run in loads_ and the other coroutines in tasks_, so restarting the loads
 * leaves an export or a delete alone. The list merges server documents with older entries kept in
 * a setting, and an entry's `older` flag decides later how it is deleted. Coroutines test their
 * ticket after waiting, before they write to the state.
 */
#include "core/pages/reports/reports_page.hpp"

#include <array>
#include <boost/asio/this_coro.hpp>
#include <memory>

#include "core/base/shown_failure.hpp"
#include "core/markdown/markdown_html.hpp"
#include "core/pages/reports/report_markdown.hpp"
#include "core/platform/iso_time.hpp"
#include "core/services/failure_text.hpp"
#include "core/services/setting_documents.hpp"
#include "core/services/url_encoding.hpp"

namespace tavrel {
namespace {

// The older list holds something that is not a list: it is not rewritten.
class OlderReportsUnreadable : public ShownFailure {
 public:
  OlderReportsUnreadable()
      : ShownFailure("The saved reports could not be read, so they were left unchanged.") {}
};

// A long report opens with its first paragraphs, cut where a blank line ends one.
constexpr std::size_t kFirstPaintBytes = 32 * 1024;

std::string_view firstPaintPart(std::string_view content) {
  if (content.size() <= kFirstPaintBytes) return content;
  // Finds the last blank line starting at or before byte 32768: with blank lines at 30000 and
  // 33000 the opening is 30000 bytes. With none, or one at the very start, which would leave
  // nothing to show, the cut is at the limit.
  const auto cut = content.rfind("\n\n", kFirstPaintBytes);
  return content.substr(0, cut == std::string_view::npos || cut == 0 ? kFirstPaintBytes : cut);
}

// The HTML of `markdown`, rendered on a worker: on a web host the core thread also writes the
// states to the tab, so the opening's state would otherwise wait behind the whole rendering.
Task<std::string> renderOnWorker(WorkerThreads& workers, std::string markdown) {
  const auto core = co_await asio::this_coro::executor;
  // A named local: g++ 12 mishandles a lambda made inside the co_await expression.
  auto start = [&workers, core, markdown = std::move(markdown)](auto handler) mutable {
    // Awaiting handlers are move-only; behind a shared pointer the job that carries one can still
    // be copied.
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    workers.run([core, markdown = std::move(markdown), waiting]() mutable {
      // The job works on its own text and touches nothing of the page, whose state belongs to the
      // core thread.
      auto html = renderMarkdown(markdown);
      // The waiter is resumed, and let go, on the core thread only; as asio completes an
      // operation, its handler leaves its storage before it is called.
      asio::post(core, [waiting = std::move(waiting), html = std::move(html)]() mutable {
        auto resume = std::move(*waiting);
        waiting.reset();
        std::move(resume)(std::move(html));
      });
    });
  };
  co_return co_await asio::async_initiate<const decltype(asio::use_awaitable)&, void(std::string)>(
      std::move(start), asio::use_awaitable);
}

}  // namespace

ReportsPage::ReportsPage(PageContext& context)
    : context_(context), tasks_(context.windowTasks()), loads_(context.windowTasks()) {
  refresh(json());
}

void ReportsPage::onIntent(std::string_view name, const json& args) {
  using Handler = void (ReportsPage::*)(const json&);
  static constexpr std::array<std::pair<std::string_view, Handler>, 6> kIntents{{
      {"refresh", &ReportsPage::refresh},
      {"create", &ReportsPage::create},
      {"view", &ReportsPage::view},
      {"closeViewer", &ReportsPage::closeViewer},
      {"download", &ReportsPage::download},
      {"delete", &ReportsPage::remove},
  }};
  // A name not in the table is ignored.
  for (const auto& [intent, handler] : kIntents)
    if (intent == name) return (this->*handler)(args);
}

void ReportsPage::refresh(const json&) {
  if (state_.loading) return;
  loads_.restart();
  loads_.spawn(load(loads_.ticket()));
}

void ReportsPage::create(const json&) {
  context_.navigate("/?q=" + percentEncode(kCreateReportPrompt));
}

void ReportsPage::view(const json& args) {
  const auto* report = reportOf(stringField(args, "id").value_or(""));
  if (!report) return;
  state_.open = report->id;
  // A view into the listed report, so it must be used before anything can change state_.reports.
  const auto opening = firstPaintPart(report->content);
  state_.openHtml = renderMarkdown(opening);
  publish();
  // A shorter opening means the report was cut; the task gets copies, as the list may be replaced
  // while it waits.
  if (opening.size() < report->content.size())
    tasks_.spawn(renderWhole(tasks_.ticket(), report->id, report->content));
}

Task<void> ReportsPage::renderWhole(PageTasks::Ticket ticket, std::string id, std::string content) {
  // The opening goes out first; the whole report follows once a worker rendered it.
  auto html = co_await renderOnWorker(context_.workers(), std::move(content));
  // The viewer may have been closed or moved to another report meanwhile, whose HTML must not be
  // overwritten.
  if (!ticket.current() || state_.open != id) co_return;
  state_.openHtml = std::move(html);
  publish();
}

void ReportsPage::closeViewer(const json&) {
  state_.open.reset();
  state_.openHtml.clear();
  publish();
}

void ReportsPage::download(const json& args) {
  const auto* report = reportOf(stringField(args, "id").value_or(""));
  if (!report) return;
  tasks_.spawn(exportReport(tasks_.ticket(), reportFileName(report->title), report->content));
}

void ReportsPage::remove(const json& args) {
  const auto* report = reportOf(stringField(args, "id").value_or(""));
  if (!report || state_.busy.contains(report->id)) return;
  // Copied into the coroutine, since a load may replace the list while the confirmation is open.
  tasks_.spawn(deleteReport(tasks_.ticket(), *report));
}

Task<void> ReportsPage::load(PageTasks::Ticket ticket) {
  state_.loading = true;
  state_.error.clear();
  publish();
  // The catch only notes the text, so one ticket check below covers success and failure alike.
  std::optional<std::string> failure;
  try {
    auto& identity = context_.identity();
    const auto userId = co_await identity.currentUserId();
    if (!ticket.current()) co_return;
    if (userId.empty()) throw ShownFailure("Sign in to view your reports.");
    const auto organisationId = co_await identity.organisationIdOf();
    if (!ticket.current()) co_return;
    std::vector<std::pair<std::string, std::string>> query{{"userId", userId}};
    if (organisationId) query.emplace_back("organisationId", *organisationId);
    query.emplace_back("limit", "100");
    const auto listed = co_await context_.api().apiGet("/reports?" + buildQuery(query));
    if (!ticket.current()) co_return;
    SettingScope scope{userId, organisationId};
    const auto older = co_await getSetting(context_.api(), kOlderReportsKey, std::move(scope), json::array());
    if (!ticket.current()) co_return;
    // One time for the whole load, so documents without a creation time tie and keep the server's
    // order.
    const auto loadedAt = formatIsoUtc(context_.clock().nowMs());
    std::vector<ReportEntry> reports;
    std::vector<std::string> ids;
    const auto documents = listed.is_object() ? listed.find("documents") : listed.end();
    if (listed.is_object() && documents != listed.end() && documents->is_array())
      for (const auto& document : *documents) {
        reports.push_back(reportEntryOf(document, loadedAt));
        ids.push_back(reports.back().id);
      }
    for (auto& entry : olderReportEntries(older, ids)) reports.push_back(std::move(entry));
    sortNewestFirst(reports);
    // Assigned only after every request succeeded, so a failed load leaves the former list on
    // screen.
    state_.reports = std::move(reports);
  } catch (const std::exception& e) {
    failure = failureText(e, "Failed to load reports");
  }
  if (!ticket.current()) co_return;
  if (failure) state_.error = *failure;
  state_.loading = false;
  publish();
}

Task<void> ReportsPage::exportReport(PageTasks::Ticket ticket, std::string fileName, std::string text) {
  std::optional<std::string> failure;
  try {
    co_await context_.saveTextFile(std::move(fileName), std::move(text));
  } catch (const std::exception& e) {
    failure = failureText(e, "Could not save the file");
  }
  // A successful export changes nothing on the page, so only a failure is published.
  if (!ticket.current() || !failure) co_return;
  state_.error = *failure;
  publish();
}

// Reads the stored list anew, drops the entry and writes the rest back. `id` refers into
// deleteReport's frame, which outlives this call because it awaits it.
Task<void> ReportsPage::deleteOlderEntry(const std::string& id) {
  auto& identity = context_.identity();
  const auto userId = co_await identity.currentUserId();
  if (userId.empty()) throw ShownFailure("Sign in to delete this report.");
  const auto organisationId = co_await identity.organisationIdOf(userId);
  SettingScope scope{userId, organisationId};
  auto readScope = scope;
  const auto stored =
      co_await getSetting(context_.api(), kOlderReportsKey, std::move(readScope), json::array(), true);
  if (!stored.is_array()) throw OlderReportsUnreadable();
  co_await setSetting(context_.api(), kOlderReportsKey, withoutOlderReport(stored, id), std::move(scope));
}

Task<void> ReportsPage::deleteReport(PageTasks::Ticket ticket, ReportEntry report) {
  const bool yes = co_await context_.confirm(reportDeleteQuestion(report));
  if (!ticket.current() || !yes) co_return;
  // Marked only once the user agreed; from here remove() ignores further delete intents for this
  // id until the request ends.
  state_.busy.insert(report.id);
  state_.error.clear();
  publish();
  std::optional<std::string> failure;
  try {
    if (report.older)
      co_await deleteOlderEntry(report.id);
    else
      co_await context_.api().apiDelete("/reports/" + percentEncode(report.id));
  } catch (const std::exception& e) {
    failure = failureText(e, "Failed to delete the report");
  }
  if (!ticket.current()) co_return;
  // Released on failure too, so the user can try again.
  state_.busy.erase(report.id);
  if (failure) {
    state_.error = *failure;
  } else {
    // The entry is dropped here without a new load, and a viewer open on it is closed with it.
    std::erase_if(state_.reports, [&](const ReportEntry& entry) { return entry.id == report.id; });
    if (state_.open == report.id) closeViewer(json());
  }
  publish();
}

// The pointer leads into state_.reports and may dangle once that list changes, so callers copy
// what a coroutine needs. An unknown id gives null, which the handlers treat as nothing to do.
const ReportEntry* ReportsPage::reportOf(const std::string& id) const {
  for (const auto& report : state_.reports)
    if (report.id == id) return &report;
  return nullptr;
}

void ReportsPage::publish() {
  context_.publish("page.reports", reportsView(state_, context_.locale()));
}

}  // namespace tavrel
