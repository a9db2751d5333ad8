#pragma once
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/tabular/profile/tabular_contents.hpp"

namespace tavrel::tabular {

enum class FieldKind { Number, Date, Boolean, Text };

// "number", "date", "boolean" or "text".
std::string_view fieldKindName(FieldKind kind);

struct TopValue {
  std::string value;  // the first 60 characters of the value
  std::size_t count = 0;
};

struct NumberRange {
  double min = 0, max = 0, sum = 0, mean = 0;
};

struct DateRange {
  std::string first, last;  // the trimmed cell texts of the earliest and the latest date
};

struct FieldProfile {
  std::string name;
  FieldKind kind = FieldKind::Text;
  std::size_t distinct = 0;            // among the first 10000 non-empty values
  std::size_t missing = 0;             // blank in all rows
  std::vector<TopValue> top;           // up to 5, most frequent first, ties in order of appearance
  std::optional<NumberRange> numbers;  // kind number with at least one readable value
  std::optional<DateRange> dates;      // kind date with at least one readable value
};

// The profile of the column under `header` (all values missing when there is no such header).
// The kind comes from the first 500 non-empty values (90% or more readable as number, else as
// date, else as boolean, else text); the ranges walk every row.
FieldProfile profileField(std::string_view header, const TabularContents& contents);

// The profiles of the headers at these positions of contents.headers(), in one walk over the rows.
// Throws WorkStopped once `stop` is requested.
std::vector<FieldProfile> profileFields(const TabularContents& contents,
                                        const std::vector<std::size_t>& headers,
                                        const std::stop_token& stop = {});

template <typename Json>
void to_json(Json& json, const TopValue& top) {
  json = Json{{"value", top.value}, {"count", top.count}};
}

template <typename Json>
void to_json(Json& json, const FieldProfile& field) {
  json = Json{{"name", field.name},
              {"kind", fieldKindName(field.kind)},
              {"distinct", field.distinct},
              {"missing", field.missing},
              {"top", field.top}};
  if (field.numbers) {
    json["min"] = field.numbers->min;
    json["max"] = field.numbers->max;
    json["sum"] = field.numbers->sum;
    json["mean"] = field.numbers->mean;
  }
  if (field.dates) {
    json["first"] = field.dates->first;
    json["last"] = field.dates->last;
  }
}

}  // namespace tavrel::tabular
