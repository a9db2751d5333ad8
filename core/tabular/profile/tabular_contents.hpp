#pragma once
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/shown_failure.hpp"
#include "core/tabular/csv/cell_table.hpp"

namespace tavrel::tabular {

// A spreadsheet that could not be read; what() is the reader's message, passed on unchanged.
class TabularReadError : public ShownFailure {
 public:
  using ShownFailure::ShownFailure;
};

// A spreadsheet read into its header row and its data rows. A row record maps each header to
// that row's cell ("" where the row is shorter); with two equal headers the record holds the
// rightmost one's cell under both. Rows stay in the compact table they were read into.
class TabularContents {
 public:
  TabularContents() = default;
  // The first row gives the headers (an empty header cell in column n becomes "column_n"), the
  // others the data rows. `source` keeps the text that `rows` refers to alive. Throws
  // TabularReadError when the header row has more than 16384 cells, or the rows times the
  // headers are more than 64 Mi cells.
  TabularContents(CellTable rows, std::shared_ptr<const std::string> source);

  const std::vector<std::string>& headers() const { return headers_; }
  std::size_t rowCount() const { return rows_.rowCount() == 0 ? 0 : rows_.rowCount() - 1; }
  // Position of the header in headers(), if there is one with this text.
  std::optional<std::size_t> findHeader(std::string_view header) const;
  // The row record's value under headers()[header].
  std::string_view cell(std::size_t row, std::size_t header) const {
    return rows_.field(row + 1, columnOf_[header]);
  }
  // The row record as an object keyed by header, in header order.
  nlohmann::ordered_json record(std::size_t row) const;

 private:
  std::shared_ptr<const std::string> source_;
  CellTable rows_;  // the header row first
  std::vector<std::string> headers_;
  std::vector<std::size_t> columnOf_;  // the cell position each header's value comes from
};

// Reads the file named `fileName`: a workbook's first sheet (for workbook names) or the bytes'
// UTF-8 text as delimited text with the detected delimiter (null bytes read as an empty file).
// The contents share `bytes` rather than copying them. Throws TabularReadError, or WorkStopped
// once `stop` is requested.
TabularContents readTabularFile(std::string_view fileName, std::shared_ptr<const std::string> bytes,
                                std::stop_token stop = {});

}  // namespace tavrel::tabular
