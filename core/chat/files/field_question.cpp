/*
 * Words a ready-made question about one field, naming the source and the quoted field and asking
 * for what suits its kind; each wording ends by forbidding a print of the dataset.
 */
#include "core/chat/files/field_question.hpp"

namespace tavrel {

std::string buildFieldQuestion(const tabular::FileProfile& profile, const tabular::FieldProfile& field) {
  const std::string quoted = "\"" + field.name + "\"";
  std::string question = "In " + profile.sourceName;
  switch (field.kind) {
    case tabular::FieldKind::Number:
      return question + ", analyse " + quoted +
             ": distribution, min/max/average, and any outliers. Do not print the dataset.";
    case tabular::FieldKind::Date:
      return question + ", show the trend over " + quoted + ". Do not print the dataset.";
    case tabular::FieldKind::Boolean:
      return question + ", break down " + quoted + " by value. Do not print the dataset.";
    // Text leaves the switch for the general question below, which a kind without a case of its
    // own would get too.
    case tabular::FieldKind::Text:
      break;
  }
  return question + ", show the top values and counts for " + quoted +
         " and what stands out. Do not print the dataset.";
}

}  // namespace tavrel
