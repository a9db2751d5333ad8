#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "core/tabular/workbook/number_format.hpp"

namespace tavrel::tabular {

class ZipArchive;

// The number format of every cell style (`cellXfs`), each distinct format parsed once.
class CellStyles {
 public:
  CellStyles();
  // `formatIds` holds the numFmtId of each style in order; `customCodes` the workbook's own
  // format codes (`numFmts`) by id, which take the place of a built-in id's code.
  CellStyles(const std::vector<int>& formatIds, const std::vector<std::pair<int, std::string>>& customCodes);

  // General for a style the workbook does not have.
  const NumberFormat& formatOf(std::size_t style) const {
    return style < byStyle_.size() ? *byStyle_[style] : *general_;
  }

 private:
  std::vector<std::unique_ptr<NumberFormat>> formats_;
  const NumberFormat* general_;
  std::vector<const NumberFormat*> byStyle_;
};

CellStyles readCellStyles(ZipArchive& zip, std::string_view part);

}  // namespace tavrel::tabular
