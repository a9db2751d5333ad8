#pragma once
#include <string>
#include <string_view>

namespace tavrel::tabular {

// The text of a string item (<si> of the shared strings, <is> of an inline string): its <t>
// and the <t> of its rich-text runs joined, without the phonetic guides (<rPh>), and with the
// _xHHHH_ escapes of control characters decoded.
class StringItemText {
 public:
  // Elements and text inside the item, by local name.
  void start(std::string_view local);
  void end(std::string_view local);
  void text(std::string_view chunk) {
    if (inText_ && phonetic_ == 0) text_ += chunk;
  }
  // The item's text; the collector is empty again afterwards.
  std::string take();

 private:
  std::string text_;
  int phonetic_ = 0;
  bool inText_ = false;
};

// "_x000D_" → carriage return, "_x005F_" → "_", …
std::string decodeEscapedCharacters(std::string text);

}  // namespace tavrel::tabular
