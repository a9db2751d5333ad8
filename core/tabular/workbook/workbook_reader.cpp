#include "core/tabular/workbook/workbook_reader.hpp"

#include <new>
#include <utility>

#include "core/base/work_stopped.hpp"
#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/xls_reader.hpp"
#include "core/tabular/workbook/xlsx_reader.hpp"

namespace tavrel::tabular {

namespace {

constexpr std::string_view kZipSignature = "PK\x03\x04";
constexpr std::string_view kCompoundFileSignature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// An encrypted XLSX is a compound file holding the package as this stream (name in UTF-16).
constexpr std::string_view kEncryptedPackage{"E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32};

bool startsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

}  // namespace

// The bytes decide how the file is read, so that an XLSX saved under an .xls name (and the
// other way round) still opens.
WorkbookSheet readWorkbookFirstSheet(std::string_view bytes, std::string_view, std::stop_token stop) {
  try {
    if (startsWith(bytes, kZipSignature)) return readXlsxFirstSheet(bytes, std::move(stop));
    if (startsWith(bytes, kCompoundFileSignature)) {
      if (bytes.find(kEncryptedPackage) != std::string_view::npos)
        failWorkbook(workbook_messages::kPasswordProtected);
      return readXlsFirstSheet(bytes, std::move(stop));
    }
  } catch (const WorkbookError&) {
    throw;
  } catch (const WorkStopped&) {
    throw;
  } catch (const std::bad_alloc&) {
    failWorkbook(workbook_messages::kTooLarge);
  } catch (const std::exception&) {
    failWorkbook(workbook_messages::kUnreadable);
  }
  failWorkbook(workbook_messages::kUnreadable);
}

}  // namespace tavrel::tabular
