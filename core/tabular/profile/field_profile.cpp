#include "core/tabular/profile/field_profile.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "core/base/utf8_text.hpp"
#include "core/base/white_space.hpp"
#include "core/base/work_stopped.hpp"
#include "core/tabular/profile/cell_values.hpp"

namespace tavrel::tabular {

namespace {

constexpr std::size_t kKindSample = 500;
constexpr std::size_t kCountedValues = 10000;
constexpr std::size_t kTopValues = 5;
constexpr std::size_t kTopValueCharacters = 60;
constexpr double kKindShare = 0.9;
constexpr std::size_t kRowChunk = 256;

// Counts of different values in order of first appearance, in an open-addressing table that
// grows with the number of different values (so that a column of a few values stays small).
class ValueCounter {
 public:
  ValueCounter() : slots_(64) {}

  void add(std::string_view value) {
    const std::size_t hash = std::hash<std::string_view>()(value);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.entry == 0) {
        entries_.push_back({value, hash, 1});
        slot = {static_cast<std::uint32_t>(entries_.size()), tag};
        if (entries_.size() * 2 > slots_.size()) grow();
        return;
      }
      if (slot.tag == tag && entries_[slot.entry - 1].value == value) {
        ++entries_[slot.entry - 1].count;
        return;
      }
    }
  }

  std::size_t distinct() const { return entries_.size(); }

  std::vector<TopValue> top() const {
    std::vector<std::size_t> order(entries_.size());
    for (std::size_t index = 0; index < order.size(); ++index) order[index] = index;
    const std::size_t kept = std::min(kTopValues, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                      [&](std::size_t a, std::size_t b) {
                        return entries_[a].count != entries_[b].count ? entries_[a].count > entries_[b].count
                                                                      : a < b;
                      });
    std::vector<TopValue> top;
    for (std::size_t index = 0; index < kept; ++index) {
      const Entry& entry = entries_[order[index]];
      top.push_back({std::string(firstCharacters(entry.value, kTopValueCharacters)), entry.count});
    }
    return top;
  }

 private:
  struct Entry {
    std::string_view value;
    std::size_t hash;
    std::size_t count;
  };
  struct Slot {
    std::uint32_t entry = 0;  // index in entries_ + 1; 0 is free
    std::uint32_t tag = 0;    // upper hash bits, to skip most comparisons
  };

  void grow() {
    slots_.assign(slots_.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t index = 0; index < entries_.size(); ++index) {
      std::size_t at = entries_[index].hash & mask;
      while (slots_[at].entry != 0) at = (at + 1) & mask;
      slots_[at] = {static_cast<std::uint32_t>(index + 1),
                    static_cast<std::uint32_t>(entries_[index].hash >> 32)};
    }
  }

  std::vector<Entry> entries_;
  std::vector<Slot> slots_;
};

// How many of the first non-empty values read as each kind.
class KindSample {
 public:
  bool full() const { return sampled_ == kKindSample; }
  void add(std::string_view value) {
    ++sampled_;
    numbers_ += parseNumericValue(value).has_value();
    dates_ += parseDateValue(value).has_value();
    booleans_ += isBooleanText(value);
  }
  FieldKind kind() const {
    const double divisor = static_cast<double>(std::max<std::size_t>(1, sampled_));
    if (static_cast<double>(numbers_) / divisor >= kKindShare) return FieldKind::Number;
    if (static_cast<double>(dates_) / divisor >= kKindShare) return FieldKind::Date;
    if (static_cast<double>(booleans_) / divisor >= kKindShare) return FieldKind::Boolean;
    return FieldKind::Text;
  }

 private:
  std::size_t sampled_ = 0, numbers_ = 0, dates_ = 0, booleans_ = 0;
};

class NumberStats {
 public:
  void add(std::string_view value) {
    const auto number = parseNumericValue(value);
    if (!number) return;
    range_.min = read_ == 0 ? *number : std::min(range_.min, *number);
    range_.max = read_ == 0 ? *number : std::max(range_.max, *number);
    range_.sum += *number;
    ++read_;
  }
  std::optional<NumberRange> range() const {
    if (read_ == 0) return std::nullopt;
    NumberRange range = range_;
    range.mean = range.sum / static_cast<double>(read_);
    return range;
  }

 private:
  NumberRange range_;
  std::size_t read_ = 0;
};

// The earliest and the latest date; an equal instant met later does not replace them.
class DateStats {
 public:
  void add(std::string_view value) {
    const auto instant = parseDateValue(value);
    if (!instant) return;
    if (!earliest_ || *instant < *earliest_) earliest_ = *instant, first_ = value;
    if (!latest_ || *instant > *latest_) latest_ = *instant, last_ = value;
  }
  std::optional<DateRange> range() const {
    if (!earliest_) return std::nullopt;
    return DateRange{std::string(first_), std::string(last_)};
  }

 private:
  std::optional<std::int64_t> earliest_, latest_;
  std::string_view first_, last_;
};

// The missing count and the range of a column, gathered value by value over all rows.
class ColumnStats {
 public:
  explicit ColumnStats(FieldKind kind) : kind_(kind) {}

  void add(std::string_view value) {
    if (value.empty()) {
      ++missing_;
    } else if (kind_ == FieldKind::Number) {
      numbers_.add(value);
    } else if (kind_ == FieldKind::Date) {
      dates_.add(value);
    }
  }

  FieldProfile profile(std::string name, const ValueCounter& counter) const {
    return {.name = std::move(name),
            .kind = kind_,
            .distinct = counter.distinct(),
            .missing = missing_,
            .top = counter.top(),
            .numbers = numbers_.range(),
            .dates = dates_.range()};
  }

 private:
  FieldKind kind_;
  std::size_t missing_ = 0;
  NumberStats numbers_;
  DateStats dates_;
};

ValueCounter countValues(const TabularContents& contents, std::size_t header) {
  ValueCounter counter;
  std::size_t counted = 0;
  for (std::size_t row = 0, rows = contents.rowCount(); row < rows && counted < kCountedValues; ++row) {
    const std::string_view value = trimWhiteSpace(contents.cell(row, header));
    if (value.empty()) continue;
    counter.add(value);
    ++counted;
  }
  return counter;
}

}  // namespace

std::string_view fieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Number:
      return "number";
    case FieldKind::Date:
      return "date";
    case FieldKind::Boolean:
      return "boolean";
    case FieldKind::Text:
      break;
  }
  return "text";
}

// The walk over all rows takes a chunk of rows at a time, small enough to stay in the cache,
// and goes through it column by column, so that the cells are read from memory once and the
// work per cell follows one column's kind at a time. The counting of values, which stops after
// the first rows, goes column by column so that one count table at a time is in use.
std::vector<FieldProfile> profileFields(const TabularContents& contents,
                                        const std::vector<std::size_t>& headers,
                                        const std::stop_token& stop) {
  const std::size_t rows = contents.rowCount();
  std::vector<KindSample> samples(headers.size());
  std::size_t sampling = headers.size();
  for (std::size_t row = 0; row < rows && sampling > 0; ++row) {
    if (row % kRowChunk == 0) throwIfStopped(stop);
    for (std::size_t column = 0; column < headers.size(); ++column) {
      KindSample& sample = samples[column];
      if (sample.full()) continue;
      const std::string_view value = trimWhiteSpace(contents.cell(row, headers[column]));
      if (value.empty()) continue;
      sample.add(value);
      sampling -= sample.full();
    }
  }
  std::vector<ColumnStats> stats;
  stats.reserve(headers.size());
  for (const auto& sample : samples) stats.emplace_back(sample.kind());
  for (std::size_t first = 0; first < rows; first += kRowChunk) {
    const std::size_t last = std::min(rows, first + kRowChunk);
    throwIfStopped(stop);
    for (std::size_t column = 0; column < headers.size(); ++column)
      for (std::size_t row = first; row < last; ++row)
        stats[column].add(trimWhiteSpace(contents.cell(row, headers[column])));
  }
  std::vector<FieldProfile> profiles;
  profiles.reserve(headers.size());
  for (std::size_t column = 0; column < headers.size(); ++column) {
    throwIfStopped(stop);
    profiles.push_back(
        stats[column].profile(contents.headers()[headers[column]], countValues(contents, headers[column])));
  }
  return profiles;
}

FieldProfile profileField(std::string_view header, const TabularContents& contents) {
  if (const auto position = contents.findHeader(header)) return profileFields(contents, {*position}).front();
  return {.name = std::string(header), .missing = contents.rowCount()};
}

}  // namespace tavrel::tabular
