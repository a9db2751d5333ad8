#pragma once
#include <cstdint>
#include <exception>
#include <string_view>

#include "core/tabular/workbook/workbook_reader.hpp"

struct XML_ParserStruct;

namespace tavrel::tabular {

// The XML itself is malformed (as opposed to what it says being unusable).
class XmlSyntaxError : public WorkbookError {
 public:
  XmlSyntaxError();
};

// What an XmlStream reports. Names come with their namespace prefix; localName() drops it.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // `attributes` alternates names and values and ends with a null pointer.
  virtual void onStart(const char* name, const char** attributes) = 0;
  virtual void onEnd(const char* name) = 0;
  virtual void onText(std::string_view text) = 0;
};

// An expat parser fed chunk by chunk. It refuses document type declarations (and so every
// entity expansion) and nesting deeper than the workbook limit; malformed XML is thrown from
// feed() as an XmlSyntaxError, an exception of the handler as it was thrown.
class XmlStream {
 public:
  explicit XmlStream(XmlHandler& handler);
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;
  ~XmlStream();

  // Starts a new document for `handler`, keeping the parser's memory.
  void restart(XmlHandler& handler);
  void feed(std::string_view chunk);
  void finish();
  // From a handler: parse no further; feed() and finish() then do nothing.
  void stop();
  // From a handler: where the current element starts, in bytes fed so far.
  std::int64_t byteIndex() const;

 private:
  static void start(void* self, const char* name, const char** attributes);
  static void end(void* self, const char* name);
  static void text(void* self, const char* text, int length);
  static void refuseDoctype(void* self, const char*, const char*, const char*, int);
  void registerCallbacks();
  void fail(std::exception_ptr error);
  void check(int status);

  XML_ParserStruct* parser_;
  XmlHandler* handler_;
  int depth_ = 0;
  bool stopped_ = false;
  std::exception_ptr error_;
};

// The name after its prefix, in one pass over it ("x:row" → "row").
inline std::string_view localName(const char* name) {
  const char* local = name;
  const char* end = name;
  for (; *end != '\0'; ++end)
    if (*end == ':') local = end + 1;
  return {local, static_cast<std::size_t>(end - local)};
}
// The value of the attribute with this local name, or null.
const char* attributeValue(const char** attributes, std::string_view local);

}  // namespace tavrel::tabular
