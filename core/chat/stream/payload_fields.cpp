#include "core/chat/stream/payload_fields.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tavrel {
namespace {

static_assert(std::endian::native == std::endian::little, "the byte scans read words little-endian");

std::size_t fieldNamed(std::string_view name) {
  if (name == "type") return PayloadFields::Type;
  if (name == "event") return PayloadFields::Event;
  if (name == "content") return PayloadFields::Content;
  if (name == "answer") return PayloadFields::Answer;
  return PayloadFields::kCount;
}

// A cursor over a payload for the flat-object scanner. Each read returns false where the
// scanner does not handle what it sees, valid JSON or not.
struct FlatScanner {
  const char* at;
  const char* end;

  bool atEnd() const { return at == end; }
  bool next(char c) {
    if (at != end && *at == c) return ++at, true;
    return false;
  }
  void skipSpace() {
    while (at != end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) ++at;
  }

  // A text without \u escapes: a view of the payload when it has no escapes, else of its
  // decoded form in `storage`; a view without data when the scanner does not read it. (The
  // view comes back in registers: written through a reference it stalls the caller's load.)
  std::string_view string(std::string& storage) {
    if (!next('"')) return {};
    const char* start = at;
    skipPlain();
    if (next('"')) return {start, static_cast<std::size_t>(at - 1 - start)};
    storage.assign(start, at);
    for (;;) {
      if (!next('\\') || atEnd()) return {};
      const char escaped = unescaped(*at++);
      if (!escaped) return {};
      storage.push_back(escaped);
      const char* plain = at;
      skipPlain();
      storage.append(plain, at);
      if (next('"')) return storage;
    }
  }

  // Moves past the bytes that stand for themselves inside a text, eight at a time.
  void skipPlain() {
    for (; end - at >= 8; at += 8) {
      if (const auto mask = specialBytes(at)) {
        at += std::countr_zero(mask) / 8;
        return;
      }
    }
    while (at != end && *at != '"' && *at != '\\' && static_cast<unsigned char>(*at) >= 0x20) ++at;
  }

  // The high bit of each of the eight bytes at `p` that is a quote, a backslash or a control
  // character; the lowest bit set marks the first one exactly.
  static std::uint64_t specialBytes(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    auto zeroBytes = [&](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    return zeroBytes(word ^ (kOnes * '"')) | zeroBytes(word ^ (kOnes * '\\')) |
           ((word - kOnes * 0x20) & ~word & kHighs);
  }

  static char unescaped(char c) {
    switch (c) {
      case '"':
        return '"';
      case '\\':
        return '\\';
      case '/':
        return '/';
      case 'b':
        return '\b';
      case 'f':
        return '\f';
      case 'n':
        return '\n';
      case 'r':
        return '\r';
      case 't':
        return '\t';
      default:
        return 0;
    }
  }

  bool digits() {
    const char* start = at;
    while (at != end && *at >= '0' && *at <= '9') ++at;
    return at != start;
  }

  // true, false, null, or a short number without exponent (which can neither overflow nor
  // lose more than the general parser would).
  bool literal() {
    for (std::string_view word : {"true", "false", "null"}) {
      if (static_cast<std::size_t>(end - at) >= word.size() &&
          std::memcmp(at, word.data(), word.size()) == 0) {
        at += word.size();
        return true;
      }
    }
    const char* start = at;
    next('-');
    if (!next('0') && !digits()) return false;
    if (next('.') && !digits()) return false;
    return at - start <= 18;
  }
};

}  // namespace

bool PayloadFields::read(std::string_view payload) {
  if (readFlatObject(payload)) return true;
  clear();
  return json::sax_parse(payload.begin(), payload.end(), this);
}

bool PayloadFields::readFlatObject(std::string_view payload) {
  clear();
  FlatScanner scan{payload.data(), payload.data() + payload.size()};
  scan.skipSpace();
  if (!scan.next('{')) return false;
  scan.skipSpace();
  if (!scan.next('}')) {
    do {
      scan.skipSpace();
      const std::string_view name = scan.string(scratch_);
      if (!name.data()) return false;
      const std::size_t field = fieldNamed(name);
      scan.skipSpace();
      if (!scan.next(':')) return false;
      scan.skipSpace();
      const bool isText = !scan.atEnd() && *scan.at == '"';
      std::string_view value;  // stays without data for a value that is not a text
      if (isText) {
        value = scan.string(field == kCount ? scratch_ : texts_[field]);
        if (!value.data()) return false;
      } else if (!scan.literal()) {
        return false;
      }
      if (field != kCount) values_[field] = value;
      scan.skipSpace();
    } while (scan.next(','));
    if (!scan.next('}')) return false;
  }
  scan.skipSpace();
  return scan.atEnd();
}

void PayloadFields::clear() {
  values_.fill({});
  depth_ = 0;
  current_ = kCount;
}

bool PayloadFields::value(string_t* text) {
  if (current_ != kCount) {
    if (text) texts_[current_].swap(*text);
    values_[current_] = text ? std::string_view(texts_[current_]) : std::string_view();
  }
  current_ = kCount;
  return true;
}

bool PayloadFields::start_object(std::size_t) {
  value(nullptr);
  return ++depth_ <= kMaxJsonDepth;
}

bool PayloadFields::key(string_t& name) {
  if (depth_ == 1) current_ = fieldNamed(name);
  return true;
}

bool PayloadFields::end_object() {
  --depth_;
  return true;
}

bool PayloadFields::start_array(std::size_t) {
  value(nullptr);
  return ++depth_ <= kMaxJsonDepth;
}

bool PayloadFields::end_array() {
  --depth_;
  return true;
}

}  // namespace tavrel
