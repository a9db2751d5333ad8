/*
 * Compiles a spreadsheet number format code into sections of tokens and then renders numbers,
 * dates and text through them. The NumberFormat constructor splits the code at its semicolons, and
 * SectionParser turns each piece into tokens, then resolves what depends on neighbours, such as
 * commas, month or minute letters and the role of each digit placeholder. To show a number,
 * appendNumber picks a section by sign or condition and calls the renderer for that section's
 * kind. Each renderer walks the tokens once from left to right, so the digit writers can keep
 * their place between placeholders.
 */
#include "core/tabular/workbook/number_format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>

#include "core/tabular/workbook/decimal_digits.hpp"
#include "core/tabular/workbook/general_format.hpp"

namespace tavrel::tabular {

// One of the up to four sections of a format code, as tokens with what they show.
struct FormatSection {
  enum class Kind : std::uint8_t { kNumber, kScientific, kFraction, kDateTime };
  // The parts from kYear2 to kDayName must stay next to each other, because resolveDateTime tests
  // that range to learn whether a section shows a date. A new part that needs a calendar date
  // belongs inside it, and a time part outside.
  enum class Part : std::uint8_t {
    kLiteral,
    kDigit,  // 0 # ?
    kDecimalPoint,
    kComma,  // resolved into grouping, scaling or a literal
    kPercent,
    kExponent,  // E+ E- ; text "E" or "e", digit '+' or '-'
    kSlash,
    kDenominator,  // a fixed denominator, "16" in "# ?/16"
    kGeneral,
    kTextValue,   // @
    kDateLetter,  // y m d h s e before they are resolved; digit = the letter, width = the count
    kYear2,
    kYear4,
    kMonth,
    kMonth2,
    kMonthAbbr,
    kMonthName,
    kMonthLetter,
    kDay,
    kDay2,
    kDayAbbr,
    kDayName,
    kHour,
    kHour2,
    kMinute,
    kMinute2,
    kSecond,
    kSecond2,
    kSubSecond,     // ".00" after the seconds; width = its digits
    kAmPm,          // text = the morning text then the afternoon one; width = the morning text's length
    kElapsedHours,  // [h] [m] [s]; width = the digits they are padded to
    kElapsedMinutes,
    kElapsedSeconds,
  };
  // What a digit placeholder stands in for. The same 0, # or ? can belong to the integer, the
  // decimals, the exponent or either side of a fraction; resolveNumber decides by its position,
  // and the renderers pick the digit writer by it.
  enum class Role : std::uint8_t { kNone, kInteger, kFraction, kExponent, kNumerator, kDenominator };

  // Tokens are built from brace lists in this member order, so reordering the members would change
  // what those lists mean. What digit, width and text hold depends on the part.
  struct Token {
    Part part = Part::kLiteral;
    Role role = Role::kNone;
    char digit = 0;
    int width = 0;
    std::string text;
  };

  struct Condition {
    enum class Op : std::uint8_t { kLess, kLessEqual, kGreater, kGreaterEqual, kEqual, kNotEqual };
    Op op = Op::kEqual;
    double operand = 0;

    bool matches(double value) const {
      switch (op) {
        case Op::kLess:
          return value < operand;
        case Op::kLessEqual:
          return value <= operand;
        case Op::kGreater:
          return value > operand;
        case Op::kGreaterEqual:
          return value >= operand;
        case Op::kEqual:
          return value == operand;
        case Op::kNotEqual:
          return value != operand;
      }
      return false;
    }
    // A section only for negative numbers shows them without their minus sign.
    bool impliesNegative() const {
      // [<0] and [<=-5] qualify, since each value they match is negative. [<=0] does not, because
      // zero matches it too, and neither does [<100], where -3 keeps its minus.
      return (op == Op::kLess && operand <= 0) || ((op == Op::kLessEqual || op == Op::kEqual) && operand < 0);
    }
  };

  std::vector<Token> tokens;
  Kind kind = Kind::kNumber;
  bool hasCondition = false;
  Condition condition;
  bool hasTextValue = false;
  bool grouping = false;
  // Decides between the two scientific styles: with more than one integer placeholder, a # among
  // them selects exponents in steps of that count.
  bool hashInInteger = false;
  bool twelveHour = false;
  // Lets appendDateTime skip the calendar conversion when a section shows time alone.
  bool showsDate = false;
  int scale = 0;  // powers of ten: +2 per %, -3 per scaling comma
  int integerDigits = 0, exponentDigits = 0, numeratorDigits = 0, denominatorDigits = 0;
  std::string fractionPlaceholders;  // the 0 # ? after the decimal point, in order
  std::int64_t fixedDenominator = 0;
  int subSecondDigits = 0;
};

namespace {

using Kind = FormatSection::Kind;
using Part = FormatSection::Part;
using Role = FormatSection::Role;
using Token = FormatSection::Token;
using Op = FormatSection::Condition::Op;

constexpr int kMaxSections = 4;
constexpr int kMaxSubSecondDigits = 3;
constexpr int kMaxDenominatorDigits = 7;
constexpr std::int64_t kMaxFixedDenominator = 9999999;

constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds the case of text but not of prefix, so prefix has to be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != prefix[i]) return false;
  return true;
}

// Judged from the lead byte alone, for example 3 for 0xE2. A byte that cannot lead a character
// counts as 1, so the parser still moves forward, and the result is cut at the end of text.
std::size_t codePointLength(std::string_view text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  return std::min(length, text.size() - at);
}

// Semicolons inside quotes or brackets, or right after a backslash, _ or *, belong to the section.
// These skips have to agree with tokenize, or a section would be cut in the middle of a literal.
// An unclosed quote runs to the end of the code, while an unclosed bracket is ignored and later
// semicolons still split. Even an empty code gives one piece, which lets the constructor call
// back().
std::vector<std::string_view> splitSections(std::string_view code) {
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      const auto close = code.find('"', i + 1);
      i = close == std::string_view::npos ? code.size() : close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // a continuation byte of the next character is never ';'
    } else if (c == '[') {
      const auto close = code.find(']', i + 1);
      if (close != std::string_view::npos) i = close;
    } else if (c == ';') {
      sections.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(code.substr(std::min(start, code.size())));
  // Pieces past the fourth are dropped.
  if (sections.size() > kMaxSections) sections.resize(kMaxSections);
  return sections;
}

class SectionParser {
 public:
  explicit SectionParser(std::string_view text) : s_(text) {}

  // Tokenizes first and interprets afterwards, since a comma, an m or a digit can be understood
  // only with the tokens around it. One date, time or AM/PM token turns the entire section into a
  // date section. The result is moved out, so a parser serves for one call.
  FormatSection parse() {
    tokenize(false);
    const bool dateTime = std::any_of(section_.tokens.begin(), section_.tokens.end(), [](const Token& t) {
      return t.part == Part::kDateLetter || t.part == Part::kAmPm || t.part == Part::kElapsedHours ||
             t.part == Part::kElapsedMinutes || t.part == Part::kElapsedSeconds;
    });
    if (dateTime)
      resolveDateTime();
    else
      resolveNumber();
    return std::move(section_);
  }

  // The text section shows only its literals and the text itself.
  FormatSection parseText() {
    tokenize(true);
    return std::move(section_);
  }

 private:
  // Neighbouring literals are merged into one token and empty text adds none, so a pair of quotes
  // with nothing inside leaves no trace in the token list.
  void literal(std::string_view text) {
    if (text.empty()) return;
    auto& tokens = section_.tokens;
    if (!tokens.empty() && tokens.back().part == Part::kLiteral)
      tokens.back().text += text;
    else
      tokens.push_back({Part::kLiteral, Role::kNone, 0, 0, std::string(text)});
  }
  void push(Part part, char digit = 0, int width = 0, std::string text = {}) {
    section_.tokens.push_back({part, Role::kNone, digit, width, std::move(text)});
  }
  std::size_t skipCharacter(std::size_t at) const {
    return at < s_.size() ? at + codePointLength(s_, at) : at;
  }

  // The order of the tests matters. Quotes, escapes and brackets come first so that their contents
  // are not read as placeholders; @ comes before the text-only case because both modes need it;
  // E+, General and AM/PM come before the single date letters, as they contain e or m. Each branch
  // moves i forward, and a character that matches nothing is shown as it stands.
  void tokenize(bool textOnly) {
    std::size_t i = 0;
    while (i < s_.size()) {
      const char c = s_[i];
      const std::string_view rest = s_.substr(i);
      if (c == '"') {
        const auto close = s_.find('"', i + 1);
        const auto end = close == std::string_view::npos ? s_.size() : close;
        literal(s_.substr(i + 1, end - i - 1));
        i = close == std::string_view::npos ? s_.size() : close + 1;
      } else if (c == '\\') {
        const auto next = skipCharacter(i + 1);
        literal(s_.substr(i + 1, next - i - 1));
        i = next;
      } else if (c == '_') {  // the width of the next character: a space
        literal(" ");
        i = skipCharacter(i + 1);
      } else if (c == '*') {  // repeat the next character to fill the cell: nothing in plain text
        i = skipCharacter(i + 1);
      } else if (c == '[') {
        const auto close = s_.find(']', i + 1);
        if (close == std::string_view::npos) {
          literal("[");
          ++i;
        } else {
          bracket(s_.substr(i + 1, close - i - 1), textOnly);
          i = close + 1;
        }
      } else if (c == '@') {
        push(Part::kTextValue);
        section_.hasTextValue = true;
        ++i;
      } else if (textOnly) {
        const auto next = skipCharacter(i);
        literal(s_.substr(i, next - i));
        i = next;
      } else if (c == '0' || c == '#' || c == '?') {
        push(Part::kDigit, c);
        ++i;
      } else if (c == '.') {
        push(Part::kDecimalPoint);
        ++i;
      } else if (c == ',') {
        push(Part::kComma);
        ++i;
      } else if (c == '%') {
        push(Part::kPercent);
        // Each % multiplies by 100, so "0%%" shows 0.5 as "5000%%".
        section_.scale += 2;
        ++i;
      } else if (c == '/') {
        push(Part::kSlash);
        ++i;
        // A run that starts with 1 to 9 is a fixed denominator, so "/16" becomes a slash and one
        // token holding "16". A 0, # or ? after the slash is left to be read as a placeholder.
        if (i < s_.size() && s_[i] >= '1' && s_[i] <= '9') {
          const auto start = i;
          while (i < s_.size() && s_[i] >= '0' && s_[i] <= '9') ++i;
          push(Part::kDenominator, 0, 0, std::string(s_.substr(start, i - start)));
        }
      } else if ((c == 'E' || c == 'e') && i + 1 < s_.size() && (s_[i + 1] == '+' || s_[i + 1] == '-')) {
        push(Part::kExponent, s_[i + 1], 0, std::string(1, c));
        i += 2;
      } else if (startsWithNoCase(rest, "general")) {
        push(Part::kGeneral);
        i += 7;
      } else if (startsWithNoCase(rest, "am/pm")) {
        // Both texts are kept as typed, so "am/pm" becomes "ampm" with width 2 and shows in lower
        // case.
        push(Part::kAmPm, 0, 2, std::string(rest.substr(0, 2)) + std::string(rest.substr(3, 2)));
        i += 5;
      } else if (startsWithNoCase(rest, "a/p")) {
        push(Part::kAmPm, 0, 1, std::string{rest[0], rest[2]});
        i += 3;
      } else if (const char letter = lower(c);
                 std::string_view("ymdhse").find(letter) != std::string_view::npos) {
        // A run of one letter, in either case, makes one token whose length later selects the
        // form: "yyyy" gives y with width 4.
        std::size_t end = i;
        while (end < s_.size() && lower(s_[end]) == letter) ++end;
        push(Part::kDateLetter, letter, static_cast<int>(end - i));
        i = end;
      } else {
        const auto next = skipCharacter(i);
        literal(s_.substr(i, next - i));
        i = next;
      }
    }
  }

  // [Red], [<=100], [$€-407], [$-409], [h], [mm], [ss]…
  void bracket(std::string_view inner, bool textOnly) {
    if (inner.empty()) return;
    if (inner[0] == '$') {
      // The text between $ and the dash is shown: [$€-407] gives "€". In [$-409] the dash follows
      // at once, so the literal is empty and nothing is added.
      const auto dash = inner.find('-');
      literal(inner.substr(1, dash == std::string_view::npos ? std::string_view::npos : dash - 1));
      return;
    }
    if (textOnly) return;
    if (inner[0] == '<' || inner[0] == '>' || inner[0] == '=') return condition(inner);
    const char letter = lower(inner[0]);
    if (letter == 'h' || letter == 'm' || letter == 's') {
      // Each character has to be the same letter, which keeps a word such as [Magenta] from
      // counting as elapsed minutes.
      if (std::all_of(inner.begin(), inner.end(), [letter](char c) { return lower(c) == letter; })) {
        const Part part = letter == 'h'   ? Part::kElapsedHours
                          : letter == 'm' ? Part::kElapsedMinutes
                                          : Part::kElapsedSeconds;
        push(part, 0, static_cast<int>(inner.size()));
      }
    }
    // Colours and other display options change nothing in the text.
  }

  void condition(std::string_view inner) {
    Op op = Op::kEqual;
    std::size_t length = 1;
    if (inner.substr(0, 2) == "<=") {
      op = Op::kLessEqual, length = 2;
    } else if (inner.substr(0, 2) == ">=") {
      op = Op::kGreaterEqual, length = 2;
    } else if (inner.substr(0, 2) == "<>") {
      op = Op::kNotEqual, length = 2;
    } else if (inner[0] == '<') {
      op = Op::kLess;
    } else if (inner[0] == '>') {
      op = Op::kGreater;
    }
    std::string_view operand = inner.substr(length);
    while (!operand.empty() && operand.front() == ' ') operand.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(operand.data(), operand.data() + operand.size(), value);
    // An operand that is not entirely a number leaves the section without a condition, as if the
    // bracket were absent.
    if (ec != std::errc() || end != operand.data() + operand.size()) return;
    section_.hasCondition = true;
    section_.condition = {op, value};
  }

  // Tells minutes from months for an m or mm at index `at`. Going back, the first date letter must
  // be h, or an elapsed-hours token must come before any date letter; going forward, the same
  // holds for s and elapsed seconds. Either direction is enough. "h:mm" and "mm:ss" give minutes,
  // while in "yyyy-mm-dd" the neighbours are y and d, so it stays a month.
  bool isMinute(std::size_t at) const {
    const auto& tokens = section_.tokens;
    for (std::size_t i = at; i-- > 0;) {
      if (tokens[i].part == Part::kElapsedHours) return true;
      if (tokens[i].part == Part::kDateLetter) {
        if (tokens[i].digit == 'h') return true;
        break;
      }
    }
    for (std::size_t i = at + 1; i < tokens.size(); ++i) {
      if (tokens[i].part == Part::kElapsedSeconds) return true;
      if (tokens[i].part == Part::kDateLetter) return tokens[i].digit == 's';
    }
    return false;
  }

  // Gives back what the token looked like in the code, for parts that turn out to have no function
  // where they stand. Parts not listed yield nothing.
  static std::string literalText(const Token& token) {
    switch (token.part) {
      case Part::kDigit:
        return std::string(1, token.digit);
      case Part::kDecimalPoint:
        return ".";
      case Part::kComma:
        return ",";
      case Part::kPercent:
        return "%";
      case Part::kSlash:
        return "/";
      case Part::kExponent:
        return token.text + token.digit;
      case Part::kGeneral:
        return "General";
      case Part::kDenominator:
      case Part::kLiteral:
        return token.text;
      default:
        return {};
    }
  }

  void resolveDateTime() {
    FormatSection& s = section_;
    s.kind = Kind::kDateTime;
    // A % in a date section is plain text, so the scaling it added while tokenizing is undone.
    s.scale = 0;
    std::vector<Token> resolved;
    // Turning other tokens into literals creates new neighbours, so literals are merged here once
    // more.
    auto keep = [&](Token token) {
      if (token.part == Part::kLiteral && !resolved.empty() && resolved.back().part == Part::kLiteral)
        resolved.back().text += token.text;
      else
        resolved.push_back(std::move(token));
    };
    for (std::size_t i = 0; i < s.tokens.size(); ++i) {
      // Copied rather than moved, because isMinute looks at the neighbouring tokens of the same
      // list, including ones already handled.
      Token token = s.tokens[i];
      switch (token.part) {
        case Part::kDateLetter: {
          const int w = token.width;
          Part part = Part::kLiteral;
          switch (token.digit) {
            case 'y':
              part = w <= 2 ? Part::kYear2 : Part::kYear4;
              break;
            case 'e':
              part = Part::kYear4;
              break;
            case 'd':
              part = w == 1 ? Part::kDay : w == 2 ? Part::kDay2 : w == 3 ? Part::kDayAbbr : Part::kDayName;
              break;
            case 'h':
              part = w == 1 ? Part::kHour : Part::kHour2;
              break;
            case 's':
              part = w == 1 ? Part::kSecond : Part::kSecond2;
              break;
            default:  // 'm'
              // Three m's give "Jan", four "January", five "J" and six or more "January" again;
              // runs this long are months wherever they stand. One or two depend on isMinute.
              if (w >= 3)
                part = w == 3 ? Part::kMonthAbbr : w == 5 ? Part::kMonthLetter : Part::kMonthName;
              else if (isMinute(i))
                part = w == 1 ? Part::kMinute : Part::kMinute2;
              else
                part = w == 1 ? Part::kMonth : Part::kMonth2;
          }
          s.showsDate = s.showsDate || (part >= Part::kYear2 && part <= Part::kDayName);
          keep({part, Role::kNone, 0, w, {}});
          break;
        }
        case Part::kDecimalPoint: {
          // Zeros after the point are taken into the token, at most three: "ss.00" becomes seconds
          // and a sub-second token of width 2. A fourth zero is left over and shown as a plain 0,
          // and a point with no zero after it is plain text too.
          int zeros = 0;
          while (i + 1 < s.tokens.size() && s.tokens[i + 1].part == Part::kDigit &&
                 s.tokens[i + 1].digit == '0' && zeros < kMaxSubSecondDigits) {
            ++zeros;
            ++i;
          }
          if (zeros == 0) {
            keep({Part::kLiteral, Role::kNone, 0, 0, "."});
          } else {
            // The widest sub-second token in the section sets the unit that appendDateTime rounds
            // to.
            s.subSecondDigits = std::max(s.subSecondDigits, zeros);
            keep({Part::kSubSecond, Role::kNone, 0, zeros, {}});
          }
          break;
        }
        case Part::kAmPm:
          s.twelveHour = true;
          keep(std::move(token));
          break;
        case Part::kElapsedHours:
        case Part::kElapsedMinutes:
        case Part::kElapsedSeconds:
        case Part::kLiteral:
          keep(std::move(token));
          break;
        case Part::kTextValue:
          break;
        default:
          // This is where the slashes of "yyyy/mm/dd" become text.
          keep({Part::kLiteral, Role::kNone, 0, 0, literalText(token)});
      }
    }
    s.tokens = std::move(resolved);
  }

  void resolveNumber() {
    FormatSection& s = section_;
    auto& tokens = s.tokens;
    // tokens.size() stands for "not found". A slash makes a fraction only when a digit placeholder
    // touches it on the left and a placeholder or fixed denominator on the right, so the one in "0
    // / 0" is plain text.
    std::size_t exponentAt = tokens.size(), slashAt = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].part == Part::kExponent && exponentAt == tokens.size()) exponentAt = i;
      if (tokens[i].part == Part::kSlash && slashAt == tokens.size() && i > 0 &&
          tokens[i - 1].part == Part::kDigit && i + 1 < tokens.size() &&
          (tokens[i + 1].part == Part::kDigit || tokens[i + 1].part == Part::kDenominator))
        slashAt = i;
    }
    // An exponent takes precedence over a slash, which then turns into text.
    if (exponentAt < tokens.size())
      s.kind = Kind::kScientific;
    else if (slashAt < tokens.size())
      s.kind = Kind::kFraction;

    auto toLiteral = [](Token& token) {
      token.text = literalText(token);
      token.part = Part::kLiteral;
    };
    if (s.kind == Kind::kFraction) {
      std::size_t numeratorStart = slashAt;
      while (numeratorStart > 0 && tokens[numeratorStart - 1].part == Part::kDigit) --numeratorStart;
      for (std::size_t i = 0; i < tokens.size(); ++i) {
        Token& token = tokens[i];
        if (token.part == Part::kDigit) {
          token.role = i < numeratorStart ? Role::kInteger
                       : i < slashAt      ? Role::kNumerator
                                          : Role::kDenominator;
        } else if (token.part == Part::kDenominator && i == slashAt + 1) {
          std::from_chars(token.text.data(), token.text.data() + token.text.size(), s.fixedDenominator);
          s.fixedDenominator = std::min(s.fixedDenominator, kMaxFixedDenominator);
        } else if ((token.part == Part::kSlash && i != slashAt) || token.part == Part::kDecimalPoint ||
                   token.part == Part::kExponent || token.part == Part::kDenominator) {
          toLiteral(token);
        }
      }
    } else {
      // Digits take their role from what came before them: integer until the first point, decimals
      // after it, exponent after the E. A second point, or one inside the exponent, is plain text.
      bool afterPoint = false, afterExponent = false;
      for (std::size_t i = 0; i < tokens.size(); ++i) {
        Token& token = tokens[i];
        if (token.part == Part::kDigit) {
          token.role = afterExponent ? Role::kExponent : afterPoint ? Role::kFraction : Role::kInteger;
        } else if (token.part == Part::kDecimalPoint) {
          if (afterPoint || afterExponent) toLiteral(token);
          afterPoint = true;
        } else if (token.part == Part::kExponent) {
          if (i == exponentAt)
            afterExponent = true;
          else
            toLiteral(token);
        } else if (token.part == Part::kSlash || token.part == Part::kDenominator) {
          toLiteral(token);
        }
      }
    }
    // Has to run after the roles are set, since it asks which digits are integer digits. It
    // replaces the contents of the same vector, so the tokens reference stays valid for the counts
    // below.
    resolveCommas();
    for (const Token& token : tokens) {
      if (token.part != Part::kDigit) continue;
      switch (token.role) {
        case Role::kInteger:
          ++s.integerDigits;
          s.hashInInteger = s.hashInInteger || token.digit == '#';
          break;
        case Role::kFraction:
          s.fractionPlaceholders += token.digit;
          break;
        case Role::kExponent:
          ++s.exponentDigits;
          break;
        case Role::kNumerator:
          ++s.numeratorDigits;
          break;
        case Role::kDenominator:
          ++s.denominatorDigits;
          break;
        case Role::kNone:
          break;
      }
    }
  }

  // A comma between integer digits groups thousands; commas right after the last digit divide by
  // 1000 each; any other comma is shown.
  void resolveCommas() {
    FormatSection& s = section_;
    std::vector<Token> resolved;
    bool integerDigitSeen = false;
    bool scalingRun = false;
    // In "#,##0," the first comma stands between integer digits and turns grouping on, while the
    // last one follows a digit with no integer digit after it and takes 3 from the scale, so
    // 1234567 shows as "1,235". Scaling commas add up: two of them divide by a million.
    for (std::size_t i = 0; i < s.tokens.size(); ++i) {
      Token& token = s.tokens[i];
      if (token.part != Part::kComma) {
        if (token.part == Part::kDigit && token.role == Role::kInteger) integerDigitSeen = true;
        scalingRun = false;
        resolved.push_back(std::move(token));
        continue;
      }
      const bool afterDigit = scalingRun || (!resolved.empty() && resolved.back().part == Part::kDigit);
      const bool beforeIntegerDigit = i + 1 < s.tokens.size() && s.tokens[i + 1].part == Part::kDigit &&
                                      s.tokens[i + 1].role == Role::kInteger;
      if (integerDigitSeen && beforeIntegerDigit) {
        s.grouping = true;
      } else if (afterDigit && !beforeIntegerDigit) {
        s.scale -= 3;
        scalingRun = true;
      } else if (!resolved.empty() && resolved.back().part == Part::kLiteral) {
        resolved.back().text += ',';
      } else {
        resolved.push_back({Part::kLiteral, Role::kNone, 0, 0, ","});
      }
    }
    s.tokens = std::move(resolved);
  }

  std::string_view s_;
  FormatSection section_;
};

// Writes the digits of an integer part into its placeholders, right-aligned: the leftmost
// placeholder takes any extra digits, missing ones show as 0, a space or nothing.
class IntegerDigits {
 public:
  IntegerDigits(std::string_view digits, int placeholders, bool grouping)
      : digits_(digits), placeholders_(placeholders), grouping_(grouping) {}

  // Call once per integer placeholder, from left to right. position counts from the units digit:
  // "000" with the digits "7" passes positions 2, 1 and 0 and gives "007". With fewer placeholders
  // than digits, the first call writes the surplus before its own digit, so "0" shows 1234 by
  // emitting 1, 2 and 3 and then 4.
  void appendPlaceholder(char kind, std::string& out) {
    const int length = static_cast<int>(digits_.size());
    if (index_ == 0 && length > placeholders_)
      for (int k = 0; k < length - placeholders_; ++k) emit(digits_[k], length - 1 - k, out);
    const int position = placeholders_ - 1 - index_++;
    if (position < length)
      emit(digits_[length - 1 - position], position, out);
    else if (kind == '0')
      emit('0', position, out);
    else if (kind == '?')
      emit(' ', position, out);
  }
  // Digits that have no placeholder of their own (".00" shows 12.5 as "12.50").
  void appendUnplaced(std::string& out) {
    if (placeholders_ > 0) return;
    const int length = static_cast<int>(digits_.size());
    for (int k = 0; k < length; ++k) emit(digits_[k], length - 1 - k, out);
    // Emptied so that a second call writes nothing: in ".0E+0" both the point and the E ask for
    // the unplaced digits.
    digits_ = {};
  }

 private:
  void emit(char c, int position, std::string& out) const {
    out += c;
    // The separator follows a character whose position is a multiple of three, counted from the
    // units. After a padding space it is a space too, which keeps the width without showing a
    // stray comma.
    if (grouping_ && position > 0 && position % 3 == 0) out += c == ' ' ? ' ' : ',';
  }

  // Views the caller's string, which has to outlive this object.
  std::string_view digits_;
  int placeholders_;
  bool grouping_;
  int index_ = 0;
};

// Fraction digits in their placeholders: trailing zeros under # vanish and under ? become spaces.
class FractionDigits {
 public:
  FractionDigits(const DecimalDigits& number, const std::string& placeholders) : placeholders_(placeholders) {
    digits_.reserve(placeholders.size());
    // Starts at number.point, the first digit after the decimal point. For 0.05 the point is -1,
    // and at() answers '0' for index -1, giving "05" for two placeholders.
    for (std::size_t k = 0; k < placeholders.size(); ++k)
      digits_ += number.at(number.point + static_cast<int>(k));
    // Trimming runs from the right and stops at a 0 placeholder or a nonzero digit. Under "0.0##",
    // 1.5 yields "500" and keeps one digit; 2 yields "000" and also keeps one, for its 0
    // placeholder.
    shown_ = digits_.size();
    while (shown_ > 0 && placeholders_[shown_ - 1] != '0' && digits_[shown_ - 1] == '0') --shown_;
  }
  void appendPlaceholder(std::string& out) {
    const std::size_t k = index_++;
    if (k < shown_)
      out += digits_[k];
    else if (k < placeholders_.size() && placeholders_[k] == '?')
      out += ' ';
  }

 private:
  const std::string& placeholders_;
  std::string digits_;
  std::size_t shown_ = 0;
  std::size_t index_ = 0;
};

// Empty for values below 1, so "#.0" shows 0.5 as ".5", while "0.0" gets its leading zero from the
// placeholder.
std::string integerDigitsOf(const DecimalDigits& number) {
  std::string digits;
  for (int i = 0; i < number.point; ++i) digits += number.at(i);
  return digits;
}

void scaleBy(DecimalDigits& number, int scale) {
  // Zero has no digits, and a moved point would make integerDigitsOf return "00" for it under a
  // percent format.
  if (!number.isZero()) number.point += scale;
}

void appendDecimal(const FormatSection& s, double magnitude, std::string& out) {
  DecimalDigits number = decimalDigitsOf(magnitude);
  // Scaling comes before rounding so that the decimals shown are those of the scaled number. Under
  // "0.0%", 0.12345 becomes 12.345 and shows as "12.3%".
  scaleBy(number, s.scale);
  roundToDecimals(number, static_cast<int>(s.fractionPlaceholders.size()));
  const std::string integer = integerDigitsOf(number);
  IntegerDigits integerPart(integer, s.integerDigits, s.grouping);
  FractionDigits fractionPart(number, s.fractionPlaceholders);
  for (const Token& token : s.tokens) {
    switch (token.part) {
      case Part::kLiteral:
        out += token.text;
        break;
      case Part::kDigit:
        if (token.role == Role::kInteger)
          integerPart.appendPlaceholder(token.digit, out);
        else
          fractionPart.appendPlaceholder(out);
        break;
      case Part::kDecimalPoint:
        integerPart.appendUnplaced(out);
        out += '.';
        break;
      case Part::kPercent:
        out += '%';
        break;
      case Part::kGeneral:
        // General with other text in the section gets the unscaled magnitude; the caller has
        // already written the sign.
        appendGeneral(magnitude, out);
        break;
      default:
        break;
    }
  }
}

// Rounds down for negative a as well, where plain division rounds towards zero: floorDivide(-4, 3)
// is -2.
int floorDivide(int a, int b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Moves the decimal point so that the number fits the integer placeholders, and counts the shift
// as the exponent. "0.00E+00" turns 12345 into "1.23E+04". The engineering form "##0.0E+0" keeps
// to multiples of 3: 12345 gives "12.3E+3" and 0.00012 gives "120.0E-6".
void appendScientific(const FormatSection& s, double magnitude, std::string& out) {
  DecimalDigits number = decimalDigitsOf(magnitude);
  scaleBy(number, s.scale);
  const int fractionDigits = static_cast<int>(s.fractionPlaceholders.size());
  // One digit stands before the point even when the code has no integer placeholder.
  const int placeholders = std::max(s.integerDigits, 1);
  // "##0.0E+0" keeps the exponent a multiple of the integer placeholders (engineering style).
  const bool engineering = placeholders > 1 && s.hashInInteger;
  int exponent = 0;
  if (!number.isZero()) {
    exponent = engineering ? floorDivide(number.point - 1, placeholders) * placeholders
                           : number.point - placeholders;
    number.point -= exponent;
    roundToDecimals(number, fractionDigits);
    if (number.point > placeholders) {  // rounding carried into a new digit
      // 9.996 under "0.00E+00" rounds to 10.00, so the exponent grows by 1 and it shows as
      // "1.00E+01". In engineering style the step is the whole placeholder count: 999.96 under
      // "##0.0E+0" becomes "1.0E+3".
      const int shift = engineering ? placeholders : 1;
      exponent += shift;
      number.point -= shift;
    }
  }
  const std::string integer = integerDigitsOf(number);
  const std::string exponentText = std::to_string(std::abs(exponent));
  IntegerDigits integerPart(integer, s.integerDigits, s.grouping);
  FractionDigits fractionPart(number, s.fractionPlaceholders);
  IntegerDigits exponentPart(exponentText, s.exponentDigits, false);
  for (const Token& token : s.tokens) {
    switch (token.part) {
      case Part::kLiteral:
        out += token.text;
        break;
      case Part::kDigit:
        if (token.role == Role::kInteger)
          integerPart.appendPlaceholder(token.digit, out);
        else if (token.role == Role::kFraction)
          fractionPart.appendPlaceholder(out);
        else
          exponentPart.appendPlaceholder(token.digit, out);
        break;
      case Part::kDecimalPoint:
        integerPart.appendUnplaced(out);
        out += '.';
        break;
      case Part::kExponent:
        integerPart.appendUnplaced(out);
        out += token.text;
        // A minus is shown for E- and E+ alike, a plus for E+ alone.
        if (exponent < 0)
          out += '-';
        else if (token.digit == '+')
          out += '+';
        exponentPart.appendUnplaced(out);
        break;
      case Part::kPercent:
        out += '%';
        break;
      default:
        break;
    }
  }
}

// The fraction p/q closest to x (0 ≤ x < 1) with q ≤ maxDenominator, by continued fractions.
std::pair<std::int64_t, std::int64_t> closestFraction(double x, std::int64_t maxDenominator) {
  // p1/q1 is the newest approximation and p0/q0 the one before; each step takes the whole part of
  // rest and goes on with the reciprocal of what remains. For 0.3333 and a limit of 9 the steps
  // give 0/1 and 1/3, and the next whole part, about 3333, ends the loop. The limit must be at
  // least 1.
  std::int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
  double rest = x;
  for (int step = 0; step < 64; ++step) {
    const double whole = std::floor(rest);
    // A whole part above the limit would push the denominator past it as well; stopping here also
    // keeps the conversion to an integer in range.
    if (whole > static_cast<double>(maxDenominator)) break;
    const auto a = static_cast<std::int64_t>(whole);
    const std::int64_t q2 = a * q1 + q0;
    if (q2 > maxDenominator) {
      // The full step would overshoot, so the largest part of it that still fits is tried. For
      // 0.305 and a limit of 9, where 3/10 would follow 1/3, k is 2 and gives 2/7, which is closer
      // than 1/3 and is returned. q1 is not zero here, because the first step sets it to 1.
      const std::int64_t k = (maxDenominator - q0) / q1;
      const std::int64_t ps = k * p1 + p0, qs = k * q1 + q0;
      const double errorSemi = std::fabs(x - static_cast<double>(ps) / static_cast<double>(qs));
      const double errorLast = std::fabs(x - static_cast<double>(p1) / static_cast<double>(q1));
      return errorSemi < errorLast ? std::pair{ps, qs} : std::pair{p1, q1};
    }
    const std::int64_t p2 = a * p1 + p0;
    p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    const double fraction = rest - whole;
    // Almost nothing remains, so the fraction already matches x, and a reciprocal would be huge or
    // a division by zero.
    if (fraction < 1e-12) break;
    rest = 1.0 / fraction;
  }
  return {p1, q1};
}

void appendFraction(const FormatSection& s, double magnitude, std::string& out) {
  if (s.scale != 0) magnitude *= std::pow(10.0, s.scale);
  // Scaling a very large value can overflow to infinity, which the integer conversions below could
  // not take.
  if (!std::isfinite(magnitude)) {
    out += kNotANumberText;
    return;
  }
  double whole = std::floor(magnitude);
  std::int64_t numerator = 0, denominator = 1;
  if (s.fixedDenominator > 0) {
    denominator = s.fixedDenominator;
    numerator = std::llround((magnitude - whole) * static_cast<double>(denominator));
  } else {
    std::int64_t maxDenominator = 1;
    for (int k = 0; k < std::min(s.denominatorDigits, kMaxDenominatorDigits); ++k) maxDenominator *= 10;
    std::tie(numerator, denominator) =
        closestFraction(magnitude - whole, std::max<std::int64_t>(maxDenominator - 1, 1));
  }
  if (numerator == denominator) {  // rounds up to the next whole number
    whole += 1;
    numerator = 0;
  }
  const bool hasInteger = s.integerDigits > 0;
  // A whole number keeps the fraction's width in spaces, and shows 0 rather than nothing.
  const bool blank = hasInteger && numerator == 0;
  const auto digitsOf = [](double value) {
    // Works on digits rather than a 64-bit integer, so very large whole numbers can be shown. Zero
    // has no digits and needs its "0" spelled out.
    return value > 0 ? integerDigitsOf(decimalDigitsOf(value)) : "0";
  };
  // Left empty below 1 when there is a fraction to show, so under "# ?/?" 0.5 has no integer
  // digit.
  const std::string integer = hasInteger && (whole > 0 || blank) ? digitsOf(whole) : std::string();
  // Without an integer part the whole is folded into the numerator: 2.5 under "?/?" becomes 2 × 2
  // + 1 = 5 and shows as "5/2".
  const std::string numeratorText =
      hasInteger ? std::to_string(numerator)
                 : digitsOf(whole * static_cast<double>(denominator) + static_cast<double>(numerator));
  const std::string denominatorText = std::to_string(denominator);
  IntegerDigits integerPart(integer, s.integerDigits, s.grouping);
  IntegerDigits numeratorPart(numeratorText, s.numeratorDigits, false);
  std::size_t denominatorIndex = 0;
  for (const Token& token : s.tokens) {
    switch (token.part) {
      case Part::kLiteral:
        out += token.text;
        break;
      case Part::kDigit:
        if (token.role == Role::kInteger) {
          integerPart.appendPlaceholder(token.digit, out);
        } else if (blank) {
          out += ' ';
        } else if (token.role == Role::kNumerator) {
          numeratorPart.appendPlaceholder(token.digit, out);
        } else {  // denominators are left-aligned
          const std::size_t k = denominatorIndex++;
          if (k < denominatorText.size())
            out += static_cast<int>(k) + 1 == s.denominatorDigits
                       ? std::string_view(denominatorText).substr(k)
                       : std::string_view(denominatorText).substr(k, 1);
          else if (token.digit != '#')
            out += ' ';
        }
        break;
      case Part::kSlash:
        out += blank ? ' ' : '/';
        break;
      case Part::kDenominator:
        if (blank)
          out.append(token.text.size(), ' ');
        else
          out += token.text;
        break;
      case Part::kPercent:
        out += '%';
        break;
      default:
        break;
    }
  }
}

// width is a minimum: 7 with width 2 gives "07", while 123 is written in full.
void appendPadded(std::int64_t value, int width, std::string& out) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  for (auto length = result.ptr - buffer; length < width; ++length) out += '0';
  out.append(buffer, result.ptr);
}

void appendDateTime(const FormatSection& s, double serial, DateSystem dates, std::string& out) {
  // A tick is the finest unit the section shows. Day and time of day are both cut from one rounded
  // tick count, so a carry reaches all of them: 23:59:59.7 shown in whole seconds becomes 00:00:00
  // of the next day. serial must not be negative, which appendNumber checks.
  std::int64_t ticksPerSecond = 1;
  for (int k = 0; k < s.subSecondDigits; ++k) ticksPerSecond *= 10;
  // Rounded to the smallest unit shown (a second, or its shown fraction), then cut.
  const std::int64_t ticks = std::llround(serial * 86400.0 * static_cast<double>(ticksPerSecond));
  const std::int64_t ticksPerDay = 86400 * ticksPerSecond;
  // Serial 1.5 in whole seconds is 129600 ticks: day 1 and second 43200, which is 12:00:00.
  const std::int64_t day = ticks / ticksPerDay;
  const std::int64_t secondOfDay = ticks % ticksPerDay / ticksPerSecond;
  const std::int64_t subTicks = ticks % ticksPerSecond;
  const std::int64_t totalSeconds = ticks / ticksPerSecond;
  const CivilDate date = s.showsDate ? civilDateOf(day, dates) : CivilDate{};
  const int hour = static_cast<int>(secondOfDay / 3600);
  const int minute = static_cast<int>(secondOfDay / 60 % 60);
  const int second = static_cast<int>(secondOfDay % 60);
  // Hours 0 and 12 both show as 12, and 13 as 1.
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  const int shownHour = s.twelveHour ? hour12 : hour;
  for (const Token& token : s.tokens) {
    switch (token.part) {
      case Part::kLiteral:
        out += token.text;
        break;
      case Part::kYear2:
        appendPadded(date.year % 100, 2, out);
        break;
      case Part::kYear4:
        appendPadded(date.year, 4, out);
        break;
      case Part::kMonth:
        appendPadded(date.month, 1, out);
        break;
      case Part::kMonth2:
        appendPadded(date.month, 2, out);
        break;
      case Part::kMonthAbbr:
        // date.month counts from 1, the table from 0.
        out += kMonthNames[date.month - 1].substr(0, 3);
        break;
      case Part::kMonthName:
        out += kMonthNames[date.month - 1];
        break;
      case Part::kMonthLetter:
        out += kMonthNames[date.month - 1][0];
        break;
      case Part::kDay:
        appendPadded(date.day, 1, out);
        break;
      case Part::kDay2:
        appendPadded(date.day, 2, out);
        break;
      case Part::kDayAbbr:
        // date.weekday indexes the table directly, so 0 means Sunday.
        out += kDayNames[date.weekday].substr(0, 3);
        break;
      case Part::kDayName:
        out += kDayNames[date.weekday];
        break;
      case Part::kHour:
        appendPadded(shownHour, 1, out);
        break;
      case Part::kHour2:
        appendPadded(shownHour, 2, out);
        break;
      case Part::kMinute:
        appendPadded(minute, 1, out);
        break;
      case Part::kMinute2:
        appendPadded(minute, 2, out);
        break;
      case Part::kSecond:
        appendPadded(second, 1, out);
        break;
      case Part::kSecond2:
        appendPadded(second, 2, out);
        break;
      case Part::kSubSecond: {
        std::int64_t shown = subTicks;
        // subTicks is in the section's finest unit, and a token with fewer digits drops the last
        // ones: 123 thousandths at width 1 shows ".1".
        for (int k = token.width; k < s.subSecondDigits; ++k) shown /= 10;
        out += '.';
        appendPadded(shown, token.width, out);
        break;
      }
      case Part::kAmPm: {
        const std::string_view text = token.text;
        // Uses the 24-hour value, as hour12 no longer tells morning from afternoon.
        out += hour < 12 ? text.substr(0, token.width) : text.substr(token.width);
        break;
      }
      case Part::kElapsedHours:
        // Elapsed time counts from serial 0 and does not wrap at a day, so 1.5 shows 36 under [h].
        appendPadded(totalSeconds / 3600, token.width, out);
        break;
      case Part::kElapsedMinutes:
        appendPadded(totalSeconds / 60, token.width, out);
        break;
      case Part::kElapsedSeconds:
        appendPadded(totalSeconds, token.width, out);
        break;
      default:
        break;
    }
  }
}

}  // namespace

NumberFormat::NumberFormat(std::string_view code) {
  const auto texts = splitSections(code);
  std::vector<FormatSection> all;
  // Every piece is parsed as a number section first, because it takes that parse to find the @
  // that marks a last section as one for text.
  for (std::string_view text : texts) all.push_back(SectionParser(text).parse());
  // The fourth section, or a last one that shows the text (@), is for text values.
  if (all.size() == kMaxSections || all.back().hasTextValue) {
    // Read again in text mode, where characters such as 0, d or a comma are plain text instead of
    // placeholders.
    text_.push_back(SectionParser(texts.back()).parseText());
    all.pop_back();
  }
  sections_ = std::move(all);
  const bool plainGeneral = sections_.size() == 1 && !sections_[0].hasCondition &&
                            sections_[0].tokens.size() == 1 && sections_[0].tokens[0].part == Part::kGeneral;
  // General applies when no number section is left, as for "@" alone, when the one section is just
  // General, or when the code is empty. sectionFor relies on this, since it reads sections_[0]
  // without a check. The three empty sections left of ";;;" do not count, so such a format shows
  // nothing for a finite number.
  general_ =
      sections_.empty() || plainGeneral ||
      (sections_.size() == 1 && !sections_[0].hasCondition && sections_[0].tokens.empty() && text_.empty());
  conditional_ =
      std::any_of(sections_.begin(), sections_.end(), [](const FormatSection& s) { return s.hasCondition; });
  if (!text_.empty()) {
    const auto& tokens = text_[0].tokens;
    // True when the text section holds a single @ and no visible literal, so that formatting
    // returns the text as it is.
    textUnchanged_ =
        std::count_if(tokens.begin(), tokens.end(),
                      [](const FormatSection::Token& t) { return t.part == Part::kTextValue; }) == 1 &&
        std::none_of(tokens.begin(), tokens.end(), [](const FormatSection::Token& t) {
          return t.part == Part::kLiteral && !t.text.empty();
        });
  }
}

// Defined here because moving or destroying the section vectors needs the complete FormatSection.
NumberFormat::NumberFormat(NumberFormat&&) noexcept = default;
NumberFormat& NumberFormat::operator=(NumberFormat&&) noexcept = default;
NumberFormat::~NumberFormat() = default;

const FormatSection* NumberFormat::sectionFor(double value, bool& showMinus) const {
  const std::size_t count = sections_.size();
  showMinus = false;
  // Without conditions the sections are chosen by sign: positive, negative, zero, with zero using
  // the first when there is no third. A section for negatives brings its own marking, so "0;(0)"
  // shows -5 as "(5)"; with a single section the caller has to write the minus.
  if (!conditional_) {
    if (count == 1) {
      showMinus = value < 0;
      return &sections_[0];
    }
    if (value < 0) return &sections_[1];
    return count >= 3 && value == 0 ? &sections_[2] : &sections_[0];
  }
  auto pick = [&](const FormatSection& s) {
    showMinus = value < 0 && !(s.hasCondition && s.condition.impliesNegative());
    return &s;
  };
  // The first section that matches or has no condition is taken: "[<100]0;0.0" sends 50 to the
  // first and 150 to the second. A third section is taken untested. When nothing fits, the null
  // result makes appendNumber fall back to General.
  if (!sections_[0].hasCondition || sections_[0].condition.matches(value)) return pick(sections_[0]);
  if (count >= 2) {
    if (!sections_[1].hasCondition || sections_[1].condition.matches(value)) return pick(sections_[1]);
    if (count >= 3) return pick(sections_[2]);
  }
  return nullptr;
}

void NumberFormat::appendNumber(double value, DateSystem dates, std::string& out) const {
  // Past this line the value is finite, which decimalDigitsOf requires, and at least one number
  // section exists.
  if (general_ || !std::isfinite(value)) return appendGeneral(value, out);
  bool showMinus = false;
  const FormatSection* section = sectionFor(value, showMinus);
  if (section == nullptr) return appendGeneral(value, out);
  if (section->kind == Kind::kDateTime) {
    // Dates before the first day or after 9999 have no display; show the number itself.
    if (value < 0 || value >= static_cast<double>(lastDayNumber(dates) + 1)) return appendGeneral(value, out);
    return appendDateTime(*section, value, dates, out);
  }
  // The minus goes before the section's own literals, so "$0" shows -5 as "-$5".
  if (showMinus) out += '-';
  const double magnitude = std::fabs(value);
  switch (section->kind) {
    case Kind::kScientific:
      return appendScientific(*section, magnitude, out);
    case Kind::kFraction:
      return appendFraction(*section, magnitude, out);
    default:
      return appendDecimal(*section, magnitude, out);
  }
}

void NumberFormat::appendText(std::string_view text, std::string& out) const {
  if (text_.empty()) {
    out += text;
    return;
  }
  for (const Token& token : text_[0].tokens) {
    if (token.part == Part::kLiteral)
      out += token.text;
    else if (token.part == Part::kTextValue)
      out += text;
  }
}

std::string NumberFormat::formatNumber(double value, DateSystem dates) const {
  std::string out;
  appendNumber(value, dates, out);
  return out;
}

std::string NumberFormat::formatText(std::string_view text) const {
  std::string out;
  appendText(text, out);
  return out;
}

}  // namespace tavrel::tabular
