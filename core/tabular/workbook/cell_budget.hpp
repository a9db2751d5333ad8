#pragma once
#include <atomic>
#include <cstdint>

namespace tavrel::tabular {

// The cells (gap-filling empty ones included, and each row counted as one) and text bytes one
// sheet may produce, shared by the threads that read its rows; going over throws WorkbookError.
class CellBudget {
 public:
  void charge(std::uint64_t cells, std::uint64_t bytes);

 private:
  std::atomic<std::uint64_t> cells_{0};
  std::atomic<std::uint64_t> bytes_{0};
};

// One reader's share: counts locally and charges the budget in batches.
class CellBudgetShare {
 public:
  explicit CellBudgetShare(CellBudget& budget) : budget_(budget) {}
  CellBudgetShare(const CellBudgetShare&) = delete;
  CellBudgetShare& operator=(const CellBudgetShare&) = delete;

  void charge(std::uint64_t cells, std::uint64_t bytes) {
    cells_ += cells;
    bytes_ += bytes;
    if (cells_ >= kBatchCells || bytes_ >= kBatchBytes) flush();
  }
  void flush();

 private:
  static constexpr std::uint64_t kBatchCells = 4096;
  static constexpr std::uint64_t kBatchBytes = 256 * 1024;
  CellBudget& budget_;
  std::uint64_t cells_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace tavrel::tabular
