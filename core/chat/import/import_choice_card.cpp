/*
 * Keeps the state of the import card and carries out the import the user confirms. Opening a card
 * sets the choices from the file names, and the finished readings then correct them by what could
 * be profiled. runImport works on a copy of the files and choices, taking one file after another
 * to Analytics, AI Knowledge or both, and gives back the records and chat messages. The state is
 * shared with the running import, which may outlast the card object; a ticket taken at the start
 * tells whether late results still belong to the card on show.
 */
#include "core/chat/import/import_choice_card.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <random>

#include "core/chat/files/file_reading.hpp"
#include "core/chat/import/data_source_import.hpp"
#include "core/chat/import/import_announcement.hpp"
#include "core/chat/import/knowledge_upload.hpp"
#include "core/platform/release_later.hpp"
#include "core/tabular/profile/spreadsheet_names.hpp"

namespace tavrel {
namespace {

constexpr std::size_t kDetectedFields = 10;
constexpr const char* kUnreadable = "Could not read this file";

// The profile stays empty for a document, for a spreadsheet still being read and for one that
// could not be read; the error is set only in the last case.
struct CardFile {
  StagedFile file;
  std::optional<tabular::FileProfile> profile;
  std::optional<std::string> error;
};

bool anyProfile(const std::vector<CardFile>& files) {
  return std::any_of(files.begin(), files.end(), [](const CardFile& f) { return f.profile.has_value(); });
}

std::string messageOf(const std::exception& e, const char* fallback) {
  const std::string message = e.what();
  return message.empty() ? fallback : message;
}

// Recognises a cancellation by its error code alone. One that surfaces as another exception type
// is caught by rethrowIfCancelled, which asks the coroutine's own state.
bool isCancellation(const std::exception& e) {
  const auto* system = dynamic_cast<const boost::system::system_error*>(&e);
  return system && system->code() == asio::error::operation_aborted;
}

// A failure that came from the awaiting coroutine being cancelled (the page left the screen)
// ends the import; it is not a failure of the file.
Task<void> rethrowIfCancelled(const std::exception_ptr& failure) {
  const auto state = co_await asio::this_coro::cancellation_state;
  if (state.cancelled() != asio::cancellation_type::none) std::rethrow_exception(failure);
}

// Runs `task` under `signal`: the card stops it when the user cancels or the card goes, and so
// does the end of the awaiting task (its window closing).
template <typename T>
Task<T> stoppable(std::shared_ptr<asio::cancellation_signal> signal, Task<T> task) {
  auto executor = co_await asio::this_coro::executor;
  const auto state = co_await asio::this_coro::cancellation_state;
  // The child task below is bound to the slot of `signal`, so a cancellation of the awaiting
  // coroutine would not reach it by itself. This handler passes it on.
  auto awaiting = state.slot();
  if (awaiting.is_connected())
    awaiting.assign([signal](asio::cancellation_type type) { signal->emit(type); });
  std::optional<T> result;
  std::exception_ptr failure;
  try {
    result = co_await asio::co_spawn(executor, std::move(task),
                                     asio::bind_cancellation_slot(signal->slot(), asio::use_awaitable));
  } catch (...) {
    // Kept instead of thrown on, so that the slot is cleared and the signal released after a
    // failure just as after a success.
    failure = std::current_exception();
  }
  // The handler holds the signal; left in place, it would pass a later cancellation to a task that
  // has ended.
  if (awaiting.is_connected()) awaiting.clear();
  // The finished task still lets go of the signal after this resumes: it is released later.
  releaseLater(executor, signal);
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*result);
}

}  // namespace

struct ImportChoiceCard::State {
  State(PageContext& context, std::function<void()> changed)
      : context(context),
        changed(std::move(changed)),
        cards(context.windowTasks()),
        random(std::random_device{}()) {}

  void notify() const {
    if (attached && changed) changed();
  }
  // To be asked before a late result touches the card: the card object must exist, be open, and be
  // the same card the ticket was taken for.
  bool isCurrent(const PageTasks::Ticket& card) const { return attached && open && card.current(); }
  // The profiles of the files' readings go to the card they were made for.
  void apply(const PageTasks::Ticket& card);
  // A closed or replaced card ignores its files' readings.
  void reset() {
    // Leaves `stop` and `stopRequested` alone; runImport sets both anew when it starts.
    open = false;
    cards.restart();
    files.clear();
    question.clear();
    analytics = knowledge = feed = busy = false;
    error.clear();
    progress.clear();
  }
  // Does nothing until a first import has made a signal.
  void stopImport() {
    if (!stop) return;
    stop->emit(asio::cancellation_type::terminal);
    // The stopped task hears of it on a later turn of the loop, through the signal.
    releaseLater(context.executor(), stop);
  }

  PageContext& context;
  std::function<void()> changed;
  // Lets the shared state outlive the card without calling `changed` into a view that may be gone.
  bool attached = true;  // false once the card is gone
  bool open = false;
  PageTasks cards;  // only its tickets: a replaced or closed card ignores late results
  std::vector<CardFile> files;
  std::string question;
  bool analytics = false;
  bool knowledge = false;
  bool feed = false;
  bool busy = false;
  std::string error;
  std::string progress;
  std::shared_ptr<asio::cancellation_signal> stop;  // of the running import
  bool stopRequested = false;                       // the user cancelled it
  std::mt19937_64 random;
};

// Runs once per opened card, when its last reading has ended.
void ImportChoiceCard::State::apply(const PageTasks::Ticket& card) {
  if (!isCurrent(card)) return;
  for (auto& entry : files) {
    const auto* reading = readingOf(entry.file);
    if (!reading) continue;  // not a spreadsheet
    entry.profile = reading->profile;
    if (!reading->read()) entry.error = reading->error.empty() ? kUnreadable : reading->error;
  }
  const bool profiled = anyProfile(files);
  // Can only switch Analytics off, so a choice the user made during the reading is kept. If the
  // only CSV turns out unreadable, Analytics goes off and the next line turns AI Knowledge on, the
  // one target left for it.
  analytics = analytics && profiled;
  if (!profiled) knowledge = true;
  notify();
}

ImportChoiceCard::ImportChoiceCard(PageContext& context, std::function<void()> changed)
    : state_(std::make_shared<State>(context, std::move(changed))) {}

// The flag goes first: from here on notify is silent, and stillThere in runImport ends an import
// whose current step finishes in spite of the stop.
ImportChoiceCard::~ImportChoiceCard() {
  state_->attached = false;
  state_->stopImport();
}

bool ImportChoiceCard::isOpen() const {
  return state_->open;
}

bool ImportChoiceCard::busy() const {
  return state_->open && state_->busy;
}

// Replaces whatever card was open; with no files it only closes it. The first choices rest on
// names, as the contents may not be read yet: a spreadsheet starts with Analytics on and AI
// Knowledge off, unless the intent is Knowledge, and files without a spreadsheet start with AI
// Knowledge.
void ImportChoiceCard::open(std::vector<StagedFile> files, std::string question, ImportIntent intent) {
  auto& state = *state_;
  state.reset();
  if (files.empty()) return;
  const bool spreadsheet = std::any_of(
      files.begin(), files.end(), [](const StagedFile& f) { return tabular::isSpreadsheetName(f.name); });
  const bool knowledgeIntent = intent == ImportIntent::Knowledge;
  state.open = true;
  state.question = std::move(question);
  state.analytics = !knowledgeIntent && spreadsheet;
  state.knowledge = knowledgeIntent || !spreadsheet;
  for (auto& file : files) state.files.push_back(CardFile{.file = file});
  // The profiles come in the turn the last reading ends (a later turn when all have), before
  // anything the view asked meanwhile; the waiting callbacks hold neither the card nor a file.
  const auto apply = [owner = std::weak_ptr(state_), card = state.cards.ticket()] {
    if (const auto held = owner.lock()) held->apply(card);
  };
  // Counted in full before the first callback is registered. Counting while registering could let
  // an early callback reach zero while other readings are still open.
  const auto unread = std::make_shared<std::size_t>(0);
  for (const auto& file : files)
    if (file.reading && !file.reading->result()) ++*unread;
  if (*unread == 0) return state.cards.post(apply);
  for (const auto& file : files)
    if (file.reading && !file.reading->result())
      file.reading->whenRead([unread, apply] {
        if (--*unread == 0) apply();
      });
}

void ImportChoiceCard::close() {
  state_->reset();
}

void ImportChoiceCard::cancel() {
  // A second cancel of the same import is ignored. The flag is set before the signal goes out,
  // because runImport tells the user's stop from other cancellations by it.
  if (!busy() || state_->stopRequested) return;
  state_->stopRequested = true;
  state_->stopImport();
}

Task<void> ImportChoiceCard::stopAndRecord(Clock& clock) {
  constexpr auto kStep = std::chrono::milliseconds(50);
  constexpr int kSteps = 100;  // a record that hangs is not waited for longer than 5 s
  cancel();
  // Held here: the card may go while this waits.
  const auto state = state_;
  // `busy` is the sign to wait for: on a stop, importFileAsDataSource first tries to write the
  // rows stored into the entry, and only then does runImport clear it. A closed card ends the wait
  // at once.
  for (int step = 0; step < kSteps && state->open && state->busy; ++step) co_await clock.sleepFor(kStep);
}

std::string ImportChoiceCard::progressText() const {
  if (!busy()) return {};
  return state_->progress.empty() ? "Importing..." : "Importing... " + state_->progress;
}

void ImportChoiceCard::toggle(std::string_view choice, bool value) {
  auto& state = *state_;
  // The choices are fixed while an import runs, as it works on a copy; an unknown choice changes
  // nothing.
  if (!state.open || state.busy) return;
  if (choice == "analytics") state.analytics = value;
  if (choice == "knowledge") state.knowledge = value;
  if (choice == "feed") state.feed = value;
}

void ImportChoiceCard::removeFile(std::size_t index) {
  auto& state = *state_;
  if (!state.open || state.busy || index >= state.files.size()) return;
  state.files.erase(state.files.begin() + static_cast<std::ptrdiff_t>(index));
  if (state.files.empty()) {
    state.reset();
    return;
  }
  // Removing the last file with a profile switches Analytics off, since no file is left that could
  // go there.
  state.analytics = state.analytics && anyProfile(state.files);
}

std::vector<StagedFile> ImportChoiceCard::files() const {
  std::vector<StagedFile> staged;
  for (const auto& file : state_->files) staged.push_back(file.file);
  return staged;
}

const std::string& ImportChoiceCard::question() const {
  return state_->question;
}

// Gives nothing when the import is refused, stopped by the user or left without a record; the
// card's error then tells why, except when it was closed or busy. Cancellations from elsewhere are
// thrown to the caller.
Task<std::optional<ImportResult>> ImportChoiceCard::runImport() {
  const auto state = state_;  // the import may outlive the card
  if (!state->open || state->busy) co_return std::nullopt;
  if (!state->analytics && !state->knowledge) {
    state->error = "Choose Analytics, AI Knowledge, or both.";
    co_return std::nullopt;
  }
  const auto card = state->cards.ticket();
  // Copies, because closing or replacing the card empties these fields while the import is
  // waiting.
  const auto files = state->files;
  const bool analytics = state->analytics, knowledge = state->knowledge, feed = state->feed;
  const auto question = state->question;
  ImportServices services{state->context.identity(), state->context.api(), state->context.account(),
                          state->context.clock(), state->random};
  // No co_await lies between the check of `busy` above and this line, so two calls cannot both get
  // past it.
  state->busy = true;
  state->error.clear();
  state->stop = std::make_shared<asio::cancellation_signal>();
  state->stopRequested = false;
  const auto stop = state->stop;
  state->notify();

  const ImportProgress progress = [state, card](std::size_t stored, std::size_t toStore) {
    if (!state->isCurrent(card)) return;
    state->progress = std::to_string(stored) + " of " + std::to_string(toStore) + " rows";
    state->notify();
  };
  // Asked after each awaited step, so that the next one is not begun for a card that has been
  // destroyed.
  const auto stillThere = [&state] {
    if (!state->attached) throw boost::system::system_error(asio::error::operation_aborted);
  };

  std::vector<ImportedDataset> records;
  std::vector<std::string> failures;
  try {
    for (const auto& entry : files) {
      // Catches a stop that came too late to interrupt the previous file.
      if (state->stopRequested) break;
      const bool toAnalytics = analytics && entry.profile.has_value();
      // A file that no chosen target can take is passed over without counting as a failure, such
      // as a document when only Analytics is chosen.
      if (!toAnalytics && !knowledge) continue;
      std::optional<DataSourceImport> imported;
      if (toAnalytics) {
        // A handler may not contain co_await, so the exception is carried out of it and the
        // cancellation check follows below.
        std::exception_ptr failure;
        try {
          imported = co_await stoppable(
              stop, importFileAsDataSource(services, entry.file, feed, knowledge, progress));
        } catch (const std::exception& e) {
          if (isCancellation(e)) throw;
          failure = std::current_exception();
          failures.push_back(entry.file.name + ": " + messageOf(e, "Import failed"));
        }
        if (failure) co_await rethrowIfCancelled(failure);
        stillThere();
        // After a stop the text is kept, because the closing message quotes how far the import
        // got.
        if (state->isCurrent(card) && !state->stopRequested) state->progress.clear();
        // A file whose data import failed is not sent to AI Knowledge either; it appears among the
        // failures and gets no record.
        if (failure) continue;
      }
      KnowledgeOutcome outcome;
      if (knowledge) {
        std::exception_ptr failure;
        try {
          co_await stoppable(stop, uploadFileToKnowledge(services, entry.file));
          outcome.uploaded = true;
        } catch (const std::exception& e) {
          if (isCancellation(e)) throw;
          failure = std::current_exception();
          // Goes into the record, not into `failures`: rows already imported are still announced,
          // with this reason below them.
          outcome.error = messageOf(e, "Could not upload to AI Knowledge.");
        }
        if (failure) co_await rethrowIfCancelled(failure);
        stillThere();
      }
      records.push_back(importedDatasetOf(entry.file, entry.profile, imported, feed, outcome));
    }
  } catch (...) {
    // Only the user's stop on the card still shown goes on to the branch below. Everything else is
    // thrown on, after a current card has been made usable again.
    if (!state->isCurrent(card) || !state->stopRequested) {
      if (state->isCurrent(card)) {
        state->busy = false;
        state->progress.clear();
      }
      throw;
    }
  }
  if (state->isCurrent(card) && state->stopRequested) {
    // Stopped by the user: what was stored stays, and the card says how far it got.
    state->busy = false;
    // Stopped at row 21 of a long file, this reads "Import stopped after 21 of 300 rows."
    state->error =
        state->progress.empty() ? "Import stopped." : "Import stopped after " + state->progress + ".";
    state->progress.clear();
    state->stopRequested = false;
    co_return std::nullopt;
  }

  // The card stays open with the failures joined into one line, so the user can change the choice
  // and try again. Without failures, all files were passed over.
  if (records.empty()) {
    if (state->isCurrent(card)) {
      state->busy = false;
      state->error = failures.empty() ? "Nothing was imported." : failures.front();
      for (std::size_t i = 1; i < failures.size(); ++i) state->error += " " + failures[i];
    }
    co_return std::nullopt;
  }
  // The records are copied here because the next line moves the originals into the messages.
  ImportResult result{.records = records, .question = question};
  for (auto& record : records) result.messages.push_back(announcementMessage(std::move(record)));
  if (!failures.empty()) result.messages.push_back(importFailuresMessage(failures));
  // A card opened meanwhile is left untouched, while the result goes to the caller in either case.
  if (state->isCurrent(card)) state->reset();
  co_return result;
}

json ImportChoiceCard::viewState() const {
  const auto& state = *state_;
  if (!state.open) return nullptr;
  json files = json::array();
  const CardFile* firstProfiled = nullptr;
  for (const auto& entry : state.files) {
    std::string detail = "document";
    // Also what a spreadsheet shows until its profile has arrived, or when it could not be read.
    if (entry.profile) {
      detail = std::to_string(entry.profile->rowCount) + " rows · " +
               std::to_string(entry.profile->headers.size()) + " fields";
      // The detected fields are those of the first file with a profile; other spreadsheets show
      // only their counts.
      if (!firstProfiled) firstProfiled = &entry;
    }
    files.push_back({{"name", entry.file.name}, {"detail", detail}, {"error", entry.error.value_or("")}});
  }
  json detected = nullptr;
  if (firstProfiled) {
    const auto& fields = firstProfiled->profile->fields;
    json names = json::array();
    // With 13 fields, ten names are listed and "more" says "+3 more".
    for (std::size_t i = 0; i < std::min(kDetectedFields, fields.size()); ++i)
      names.push_back(fields[i].name);
    detected = {{"names", std::move(names)},
                {"more", fields.size() > kDetectedFields
                             ? "+" + std::to_string(fields.size() - kDetectedFields) + " more"
                             : std::string()}};
  }
  const auto count = state.files.size();
  // "importDisabled" follows the same conditions under which runImport refuses an open card: one
  // is running, or no target is chosen.
  return json{
      {"heading", "Add " + (count == 1 ? std::string("this file") : std::to_string(count) + " files") +
                      " to your workspace"},
      {"subtitle", "Choose how Tavrel should use it. Nothing is saved until you import."},
      {"questionLine", state.question.empty() ? "" : "Then: “" + state.question + "”"},
      {"files", std::move(files)},
      {"detectedFields", std::move(detected)},
      {"showDataChoices", firstProfiled != nullptr},
      {"analytics", state.analytics},
      {"knowledge", state.knowledge},
      {"feed", state.feed},
      {"error", state.error},
      {"busy", state.busy},
      {"importLabel", state.busy ? "Importing..." : "Import"},
      {"progress", state.busy ? state.progress : ""},
      {"importDisabled", state.busy || (!state.analytics && !state.knowledge)}};
}

}  // namespace tavrel
