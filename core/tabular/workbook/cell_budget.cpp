/*
 * Adds batched counts to two shared running totals and fails the workbook once either one passes
 * its limit.
 */
#include "core/tabular/workbook/cell_budget.hpp"

#include <string>

#include "core/tabular/workbook/workbook_failure.hpp"
#include "core/tabular/workbook/workbook_limits.hpp"

namespace tavrel::tabular {

void CellBudget::charge(std::uint64_t cells, std::uint64_t bytes) {
  // fetch_add returns the value before the addition, so the charge is added again to get the new
  // total.
  const auto totalCells = cells_.fetch_add(cells, std::memory_order_relaxed) + cells;
  const auto totalBytes = bytes_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  if (totalCells > workbook_limits::kMaxCells || totalBytes > workbook_limits::kMaxTextBytes)
    failWorkbook(workbook_messages::kTooLarge);
}

void CellBudgetShare::flush() {
  const auto cells = cells_, bytes = bytes_;
  cells_ = bytes_ = 0;
  budget_.charge(cells, bytes);
}

}  // namespace tavrel::tabular
