#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// How summaries write numbers: "—" for an absent or non-finite number; from 1000 up (in
// absolute value) the locale's grouping with at most two fraction digits; below that rounded
// to two decimals, halves toward positive infinity, in the shortest plain form (3.5, 12, -0.12).
class StatNumberFormat {
 public:
  // `locale` is a BCP 47 tag ("en-US", "de-DE"); an unknown one falls back to "en-US".
  explicit StatNumberFormat(std::string_view locale = "en-US");
  ~StatNumberFormat();
  StatNumberFormat(StatNumberFormat&&) noexcept;
  StatNumberFormat& operator=(StatNumberFormat&&) noexcept;

  std::string operator()(std::optional<double> value) const;

 private:
  struct Grouping;
  std::unique_ptr<Grouping> grouping_;
};

std::string formatStatNumber(std::optional<double> value, std::string_view locale = "en-US");

}  // namespace tavrel
