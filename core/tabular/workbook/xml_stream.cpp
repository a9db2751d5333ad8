/*
 * Wraps expat so that handlers are C++ objects and may throw. feed() passes slices to the parser,
 * whose static callbacks find the stream through the user data pointer and forward to the handler.
 * An exception raised there is stored, stops the parser and is rethrown by check() once expat has
 * returned. finish() must follow the last feed(), since only then can expat report a document that
 * ends too early.
 */
#include "core/tabular/workbook/xml_stream.hpp"

#include <expat.h>

#include <string>

#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/workbook_limits.hpp"

namespace tavrel::tabular {

namespace {

constexpr std::size_t kSliceBytes = 64 * 1024;

}  // namespace

XmlSyntaxError::XmlSyntaxError() : WorkbookError(std::string(workbook_messages::kUnreadable)) {}

XmlStream::XmlStream(XmlHandler& handler) : parser_(XML_ParserCreate(nullptr)), handler_(&handler) {
  if (parser_ == nullptr) throw std::bad_alloc();
  registerCallbacks();
}

void XmlStream::restart(XmlHandler& handler) {
  // A reset drops the handlers and user data as well, hence the registration below.
  if (XML_ParserReset(parser_, nullptr) != XML_TRUE) throw std::bad_alloc();
  handler_ = &handler;
  depth_ = 0;
  stopped_ = false;
  error_ = nullptr;
  registerCallbacks();
}

void XmlStream::registerCallbacks() {
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &XmlStream::start, &XmlStream::end);
  XML_SetCharacterDataHandler(parser_, &XmlStream::text);
  XML_SetStartDoctypeDeclHandler(parser_, &XmlStream::refuseDoctype);
}

XmlStream::~XmlStream() {
  XML_ParserFree(parser_);
}

// Expat copies what it is given into a buffer of its own, so a large chunk goes in slices.
void XmlStream::feed(std::string_view chunk) {
  for (std::size_t at = 0; at < chunk.size() && !stopped_; at += kSliceBytes) {
    // The slice size also keeps the length within the int that XML_Parse takes.
    const std::string_view slice = chunk.substr(at, kSliceBytes);
    check(XML_Parse(parser_, slice.data(), static_cast<int>(slice.size()), XML_FALSE));
  }
}

void XmlStream::finish() {
  if (!stopped_) check(XML_Parse(parser_, nullptr, 0, XML_TRUE));
}

void XmlStream::stop() {
  // Set before the parser is halted: XML_Parse then returns an error status, which check() ignores
  // because of this flag.
  stopped_ = true;
  XML_StopParser(parser_, XML_FALSE);
}

std::int64_t XmlStream::byteIndex() const {
  return XML_GetCurrentByteIndex(parser_);
}

void XmlStream::check(int status) {
  // The stored exception comes first, because a stopped parser also reports an error status and
  // would otherwise surface as a syntax error.
  if (error_) std::rethrow_exception(error_);
  if (status != XML_STATUS_OK && !stopped_) throw XmlSyntaxError();
}

void XmlStream::fail(std::exception_ptr error) {
  if (!error_) error_ = std::move(error);
  XML_StopParser(parser_, XML_FALSE);
}

// Exceptions must not cross expat's C frames: each callback keeps the first one for feed().
void XmlStream::start(void* self, const char* name, const char** attributes) {
  auto& stream = *static_cast<XmlStream*>(self);
  // Expat may still deliver some callbacks after being stopped; the handler must not see events
  // after its own failure.
  if (stream.error_) return;
  try {
    if (++stream.depth_ > workbook_limits::kMaxXmlDepth) throw XmlSyntaxError();
    stream.handler_->onStart(name, attributes);
  } catch (...) {
    stream.fail(std::current_exception());
  }
}

void XmlStream::end(void* self, const char* name) {
  auto& stream = *static_cast<XmlStream*>(self);
  if (stream.error_) return;
  --stream.depth_;
  try {
    stream.handler_->onEnd(name);
  } catch (...) {
    stream.fail(std::current_exception());
  }
}

void XmlStream::text(void* self, const char* text, int length) {
  auto& stream = *static_cast<XmlStream*>(self);
  if (stream.error_) return;
  try {
    stream.handler_->onText(std::string_view(text, static_cast<std::size_t>(length)));
  } catch (...) {
    stream.fail(std::current_exception());
  }
}

void XmlStream::refuseDoctype(void* self, const char*, const char*, const char*, int) {
  static_cast<XmlStream*>(self)->fail(std::make_exception_ptr(XmlSyntaxError()));
}

const char* attributeValue(const char** attributes, std::string_view local) {
  // Names and values alternate, so the step is two; with equal local names under different
  // prefixes the first one wins.
  for (; *attributes != nullptr; attributes += 2)
    if (localName(attributes[0]) == local) return attributes[1];
  return nullptr;
}

}  // namespace tavrel::tabular
