// libFuzzer target for reading CSV files: the block parser must agree with a plain
// character-by-character reading of the same rules, and reading, profiling and summarising any
// bytes must neither fail nor produce invalid text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/utf8_text.hpp"
#include "core/base/white_space.hpp"
#include "core/chat/files/attachment_descriptor.hpp"
#include "core/chat/files/attachment_summary.hpp"
#include "core/chat/files/file_reading.hpp"
#include "core/tabular/csv/delimited_text.hpp"
#include "core/tabular/profile/file_profile.hpp"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The rules read one character at a time, as simply as they can be written.
Rows referenceParse(std::string_view text, char delimiter) {
  Rows rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (quoted) {
      if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
        field += '"';
        ++at;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == delimiter) {
      row.push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
    } else if (c != '\r') {
      field += c;
    }
  }
  if (!field.empty() || !row.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  std::erase_if(rows, [](const std::vector<std::string>& r) {
    for (const auto& f : r)
      if (!tavrel::isBlank(f)) return false;
    return true;
  });
  return rows;
}

Rows rowsOf(const tavrel::tabular::CellTable& table) {
  Rows rows(table.rowCount());
  for (std::size_t row = 0; row < table.rowCount(); ++row)
    for (std::size_t index = 0; index < table.fieldCount(row); ++index)
      rows[row].emplace_back(table.field(row, index));
  return rows;
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr char kDelimiters[] = {',', '\t', ';', '|', '"', '\n', '\r', 'a'};
  const char delimiter = kDelimiters[data[0] % sizeof kDelimiters];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  check(rowsOf(tavrel::tabular::parseDelimitedText(text, delimiter)) == referenceParse(text, delimiter));

  const auto file = tavrel::stageFileReadNow("fuzz.csv", "", std::make_shared<const std::string>(text));
  (void)nlohmann::json(tavrel::describeAttachment(file)).dump();
  const auto* reading = tavrel::readingOf(file);
  // Unread: too wide, or more rows times headers than a profile visits.
  if (!reading->read()) return 0;
  const auto& profile = *reading->profile;
  for (const auto& options :
       {tavrel::SummaryOptions{.temporary = true}, tavrel::SummaryOptions{.aiFeed = true}}) {
    const std::string summary = tavrel::buildAttachmentSummary(profile, options);
    check(tavrel::isValidUtf8(summary));
    check(tavrel::firstCharacters(summary, 8002).size() == summary.size());
  }
  (void)nlohmann::ordered_json(profile).dump();
  return 0;
}
