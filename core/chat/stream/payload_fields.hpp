#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/base/json_text.hpp"

namespace tavrel {

// The top-level texts of an event payload that route it (`type`, `event`) and carry answer
// text (`content`, `answer`), read without building the payload: most events of an answer
// are pieces of text, and only these fields matter for them. Such events are flat objects,
// which a lean scanner reads without the general parser's per-byte bookkeeping; any other
// payload, and any the scanner does not accept, goes through the general JSON parser.
class PayloadFields final : public json::json_sax_t {
 public:
  enum Field : std::size_t { Type, Event, Content, Answer, kCount };

  // False when `payload` (valid UTF-8) is not one JSON value, or nests deeper than
  // kMaxJsonDepth (as parseJson refuses it).
  bool read(std::string_view payload);
  // The field's text, or empty text when it is absent or not a text (the last one counts);
  // valid until the next read() and while the payload lives.
  std::string_view text(Field field) const { return values_[field]; }

  bool null() override { return value(nullptr); }
  bool boolean(bool) override { return value(nullptr); }
  bool number_integer(number_integer_t) override { return value(nullptr); }
  bool number_unsigned(number_unsigned_t) override { return value(nullptr); }
  bool number_float(number_float_t, const string_t&) override { return value(nullptr); }
  bool string(string_t& text) override { return value(&text); }
  bool binary(binary_t&) override { return value(nullptr); }
  bool start_object(std::size_t) override;
  bool key(string_t& name) override;
  bool end_object() override;
  bool start_array(std::size_t) override;
  bool end_array() override;
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool readFlatObject(std::string_view payload);
  void clear();
  bool value(string_t* text);

  std::array<std::string_view, kCount> values_;  // into the payload or texts_
  std::array<std::string, kCount> texts_;
  std::size_t depth_ = 0;
  std::size_t current_ = kCount;  // the top-level field whose value comes next, if it is one of ours
  std::string scratch_;           // keys and the texts of other fields
};

}  // namespace tavrel
