#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/files/imported_dataset.hpp"
#include "core/chat/files/staged_file.hpp"
#include "core/chat/import/chat_message.hpp"
#include "core/page/page_context.hpp"
#include "core/platform/asio.hpp"

namespace tavrel {

enum class ImportIntent { Data, Knowledge };

// What an import that took in at least one file gives the chat.
struct ImportResult {
  std::vector<ImportedDataset> records;
  // One announcing message per record (its datasetCard set), then the error message of the
  // files that failed, if any.
  std::vector<ChatMessage> messages;
  std::string question;  // the card's question, "" for none
};

// The import-choice card of the chat: at most one open at a time. It shows its files' profiles
// once their readings ended (each file is read once, as it is staged), keeps the three choices,
// and imports the files as data sources and/or AI Knowledge. `changed` runs whenever the card's
// view state changed on its own (profiles arrived, import progress), so that the chat publishes
// it.
class ImportChoiceCard {
 public:
  ImportChoiceCard(PageContext& context, std::function<void()> changed);
  ~ImportChoiceCard();
  ImportChoiceCard(const ImportChoiceCard&) = delete;
  ImportChoiceCard& operator=(const ImportChoiceCard&) = delete;

  bool isOpen() const;
  bool busy() const;
  // Replaces any open card; it takes its files' profiles once all their readings ended.
  void open(std::vector<StagedFile> files, std::string question, ImportIntent intent = ImportIntent::Data);
  void close();
  // "analytics", "knowledge" or "feed".
  void toggle(std::string_view choice, bool value);
  // removeChoiceFile: closes the card when no file remains.
  void removeFile(std::size_t index);

  std::vector<StagedFile> files() const;
  const std::string& question() const;

  // runImport. nullopt when nothing happened, nothing was taken in or the user stopped it (the
  // card then stays open with its error); otherwise the card has closed.
  Task<std::optional<ImportResult>> runImport();
  // Stops a running import at its current step; the entry records the rows stored.
  void cancel();
  // The same, then waits (a few seconds at most) until the entry recorded it.
  Task<void> stopAndRecord(Clock& clock);
  // "Importing... 21 of 300 rows" while an import runs, else "".
  std::string progressText() const;

  // The card's view state (ImportChoiceView of web/src/chat/ChatStates.ts); null when closed.
  json viewState() const;

 private:
  struct State;
  // Shared with a running import, which may outlive the card (its answers were on their way).
  std::shared_ptr<State> state_;
};

}  // namespace tavrel
