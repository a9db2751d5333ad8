#pragma once
#include <exception>
#include <string_view>

struct XML_ParserStruct;

namespace tavrel {

// What an XmlStream reports. Names come with their namespace prefix; localName() drops it.
class XmlHandler {
public:
  virtual ~XmlHandler() = default;
  // `attributes` alternates names and values and ends with a null pointer.
  virtual void onStart(std::string_view name, const char** attributes) = 0;
  virtual void onEnd(std::string_view name) = 0;
  virtual void onText(std::string_view text) = 0;
};

// An expat parser fed chunk by chunk. It refuses document type declarations (and so every
// entity expansion) and nesting deeper than the workbook limit; a failure (or an exception of
// the handler) is thrown from feed() as a WorkbookError (or as it was thrown).
class XmlStream {
public:
  explicit XmlStream(XmlHandler& handler);
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;
  ~XmlStream();

  void feed(std::string_view chunk);
  void finish();

private:
  static void start(void* self, const char* name, const char** attributes);
  static void end(void* self, const char* name);
  static void text(void* self, const char* text, int length);
  static void refuseDoctype(void* self, const char*, const char*, const char*, int);
  void fail(std::exception_ptr error);
  void check(int status);

  XML_ParserStruct* parser_;
  XmlHandler& handler_;
  int depth_ = 0;
  std::exception_ptr error_;
};

std::string_view localName(std::string_view name);
// The value of the attribute with this local name, or null.
const char* attributeValue(const char** attributes, std::string_view local);

}  // namespace tavrel
