/*
 * Takes a new user through two steps, the company name and then its description, and sets up the
 * workspace from them. onIntent moves the step on and spawns getStarted, which wraps
 * createWorkspace so that a failure there comes back as text for the page. createWorkspace looks
 * for a membership first, creates the organisation and membership only when none is found, and
 * finishes with writeWorkspaceContext. On success the page navigates to "/"; on failure it stays
 * on step 2, where the user can try again.
 */
#include "core/pages/onboarding/onboarding_page.hpp"

#include "core/base/white_space.hpp"
#include "core/page/attempt.hpp"
#include "core/platform/iso_time.hpp"
#include "core/services/memberships.hpp"
#include "core/services/setting_documents.hpp"
#include "core/services/unique_id.hpp"

namespace tavrel {
namespace {

// A missing argument gives an empty string, so callers need only one check for missing and blank
// input.
std::string trimmedArg(const json& args, std::string_view name) {
  return std::string(trimWhiteSpace(stringField(args, name).value_or("")));
}

}  // namespace

OnboardingPage::OnboardingPage(PageContext& context)
    : context_(context), random_(std::random_device{}()), tasks_(context.windowTasks()) {
  publish();
}

// Each intent counts only in its own step, so "getStarted" cannot run before a company name has
// been accepted. busy_ keeps a second click from starting a second workspace while the first is
// being made.
void OnboardingPage::onIntent(std::string_view name, const json& args) {
  // A name or description of white space only would make a nameless workspace: it counts as empty.
  if (name == "continue" && step_ == 1) {
    companyName_ = trimmedArg(args, "companyName");
    if (companyName_.empty()) return;
    error_.clear();
    step_ = 2;
    publish();
  } else if (name == "getStarted" && step_ == 2 && !busy_) {
    auto description = trimmedArg(args, "description");
    if (description.empty()) return;
    busy_ = true;
    error_.clear();
    publish();
    tasks_.spawn(getStarted(tasks_.ticket(), companyName_, std::move(description)));
  }
}

Task<void> OnboardingPage::getStarted(PageTasks::Ticket ticket, std::string companyName,
                                      std::string description) {
  auto created = co_await attempt(createWorkspace(ticket, std::move(companyName), std::move(description)));
  if (!ticket.current()) co_return;
  // Cleared on both outcomes, since a failed try must leave the button working.
  busy_ = false;
  if (!created) {
    error_ = created.failureText("Could not create your workspace. Please try again or contact support.");
    publish();
    co_return;
  }
  publish();
  context_.navigate("/");
}

// Can be run again after a failure: if an earlier try got as far as the membership, this one finds
// it and only writes the context, without a second organisation. When the ticket lapses it returns
// quietly, and getStarted stops at its own check.
Task<void> OnboardingPage::createWorkspace(PageTasks::Ticket ticket, std::string companyName,
                                           std::string description) {
  auto& account = context_.account();
  auto user = co_await account.getAccount();
  if (!ticket.current()) co_return;
  const auto userId = stringField(user, "$id").value_or("");
  const auto email = stringField(user, "email").value_or("");
  auto membership = co_await firstMembership(account, userId);
  if (!ticket.current()) co_return;
  if (membership) {
    const auto organisationId = stringField(*membership, "organisation_id").value_or("");
    if (!organisationId.empty()) co_await writeWorkspaceContext(organisationId, companyName, description);
  } else {
    // The id is made here rather than taken from a reply, because the organisation, the membership
    // and the setting scope all need the same one.
    const auto organisationId = uniqueId(context_.clock(), random_);
    json organisation{{"name", companyName},
                      {"email", email},
                      {"plan", "free"},
                      {"status", "active"},
                      {"created_at", formatIsoUtc(context_.clock().nowMs())}};
    // The organisation is created before the membership that refers to it, so a failure in between
    // leaves no membership pointing at nothing.
    co_await account.createDocument("organisations", organisationId, std::move(organisation));
    if (!ticket.current()) co_return;
    json member{{"user_id", userId},
                {"organisation_id", organisationId},
                {"email", email},
                {"organisation_name", companyName},
                {"role", "owner"},
                {"subscription", "free"},
                {"account_status", "active"},
                {"created_at", formatIsoUtc(context_.clock().nowMs())}};
    co_await account.createDocument("user_organisations", uniqueId(context_.clock(), random_),
                                    std::move(member));
    if (!ticket.current()) co_return;
    // The user has a workspace now; a cached "no organisation" would hide it.
    context_.identity().clearIdentityCache();
    co_await writeWorkspaceContext(organisationId, companyName, description);
  }
}

// The last step for new and existing organisations alike. It touches no page state after its wait,
// so it needs no ticket.
Task<void> OnboardingPage::writeWorkspaceContext(std::string organisationId, std::string companyName,
                                                 std::string description) {
  json value{{"companyName", std::move(companyName)},
             {"description", std::move(description)},
             {"updatedAt", formatIsoUtc(context_.clock().nowMs())}};
  SettingScope scope{.organisationId = std::move(organisationId)};
  co_await setSetting(context_.api(), "workspace_context", std::move(value), std::move(scope));
}

// Sends the full slice each time. The error is null rather than an empty string when there is
// none.
void OnboardingPage::publish() {
  context_.publish("page.onboarding", {
                                          {"step", step_},
                                          {"companyName", companyName_},
                                          {"busy", busy_},
                                          {"buttonText", busy_ ? "Creating..." : "Get Started"},
                                          {"error", error_.empty() ? json() : json(error_)},
                                      });
}

}  // namespace tavrel
