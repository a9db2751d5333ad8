/*
 * Writes a spreadsheet's profile as plain text, line by line, for a temporary attachment or an
 * imported dataset. buildAttachmentSummary gathers heading, counts, the lines from fieldLine,
 * sample rows and rules in one string, then passes it through capContextText. The temporary flag
 * picks the wording and the number of sample rows.
 */
#include "core/chat/files/attachment_summary.hpp"

#include <algorithm>

#include "core/base/utf8_text.hpp"
#include "core/chat/files/stat_number.hpp"

namespace tavrel {

namespace {

constexpr std::size_t kListedFields = 60;
constexpr std::size_t kListedTopValues = 3;
constexpr std::size_t kTemporarySampleRows = 5;
constexpr std::size_t kImportedSampleRows = 3;

// Statistics go by kind, then come the top values of whichever field has them. The numbers 1, 2
// and 9.5 give "min=1 max=9.5 mean=4.17 sum=12.5"; without a range or dates, a dash stands in each
// place.
std::string fieldLine(const tabular::FieldProfile& field, const StatNumberFormat& number) {
  std::string line = "- " + field.name + " [" + std::string(tabular::fieldKindName(field.kind)) + "]";
  if (field.kind == tabular::FieldKind::Number) {
    // Taking a pointer to member keeps the check for a missing range in one place for the four
    // statistics.
    const auto stat = [&](double tabular::NumberRange::*member) -> std::optional<double> {
      if (!field.numbers) return std::nullopt;
      return (*field.numbers).*member;
    };
    line += " min=" + number(stat(&tabular::NumberRange::min)) +
            " max=" + number(stat(&tabular::NumberRange::max)) +
            " mean=" + number(stat(&tabular::NumberRange::mean)) +
            " sum=" + number(stat(&tabular::NumberRange::sum));
  } else if (field.kind == tabular::FieldKind::Date) {
    line += " from=" + (field.dates ? field.dates->first : "—") +
            " to=" + (field.dates ? field.dates->last : "—");
  } else {
    line += " distinct=" + std::to_string(field.distinct);
  }
  if (!field.top.empty()) {
    line += "; top: ";
    for (std::size_t index = 0; index < std::min(kListedTopValues, field.top.size()); ++index) {
      if (index > 0) line += ", ";
      line += field.top[index].value + " (" + std::to_string(field.top[index].count) + ")";
    }
  }
  return line;
}

}  // namespace

std::string buildAttachmentSummary(const tabular::FileProfile& profile, const SummaryOptions& options) {
  const StatNumberFormat number(options.locale);
  std::string text;
  // The line feed goes before a line, not after it, so the text does not end with one.
  const auto line = [&](const std::string& content) {
    if (!text.empty()) text += '\n';
    text += content;
  };
  if (options.temporary) {
    line("Attached file (temporary analysis only — NOT saved): " +
         (options.fileName.empty() ? profile.sourceName : options.fileName));
  } else {
    line("Imported dataset (already saved — do not import it again): " + profile.sourceName);
  }
  line("Rows: " + std::to_string(profile.rowCount) +
       (options.storedRows ? " (" + std::to_string(*options.storedRows) + " stored for querying)" : "") +
       "; fields: " + std::to_string(profile.headers.size()));
  if (!options.integrationId.empty()) line("Integration id: " + options.integrationId);
  // Tests whether the option was given, not its value: false still prints "off". Without it the
  // knowledge flag is not shown either.
  if (options.aiFeed) {
    line(std::string("AI Feed: ") + (*options.aiFeed ? "on" : "off") +
         "; AI Knowledge: " + (options.knowledge ? "indexed" : "not indexed"));
  }
  line("Field profile:");
  for (std::size_t index = 0; index < std::min(kListedFields, profile.fields.size()); ++index)
    line(fieldLine(profile.fields[index], number));
  // 65 fields give 60 lines and "… 5 more fields".
  if (profile.fields.size() > kListedFields)
    line("… " + std::to_string(profile.fields.size() - kListedFields) + " more fields");
  if (!profile.preview.empty()) {
    // With 4 preview rows, a temporary file shows 4 and an imported one 3.
    const std::size_t shown =
        std::min(profile.preview.size(), options.temporary ? kTemporarySampleRows : kImportedSampleRows);
    line("Sample rows (first " + std::to_string(shown) + "):");
    // Indent -1 keeps a record on one line; the replace handler turns invalid UTF-8 into U+FFFD,
    // where the default handler would throw.
    for (std::size_t row = 0; row < shown; ++row)
      line(tabular::previewRecord<nlohmann::ordered_json>(profile, row)
               .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  }
  if (options.temporary) {
    line(
        "Rules: answer from this profile and the sample rows; never print the full dataset or raw rows; do "
        "not "
        "save, upload or import this file unless the user explicitly asks to.");
  } else {
    line(
        "Rules: answer from this profile; never print the full dataset or raw rows; do not create a report "
        "unless "
        "the user explicitly asks for one.");
  }
  return capContextText(std::move(text));
}

// The limit counts characters, while the sizes compared are bytes. The mark comes on top of the
// limit: 10 characters with a limit of 4 become 4, a line feed and "…".
std::string capContextText(std::string text, std::size_t limit) {
  const std::string_view kept = firstCharacters(text, limit);
  if (kept.size() == text.size()) return text;
  text.resize(kept.size());
  return text + "\n…";
}

}  // namespace tavrel
