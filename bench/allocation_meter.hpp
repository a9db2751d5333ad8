// Counts the bytes the program holds through new/delete, for benches that report the peak of
// memory a piece of work allocates. It replaces the global operator new and delete, so a bench
// program includes it in exactly one of its files.
#pragma once
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tavrel::bench {

inline std::atomic<std::int64_t> allocatedBytes{0};
inline std::atomic<std::int64_t> peakAllocatedBytes{0};

// The most bytes held at once while `work` ran, beyond what was held before it.
template <typename Work>
std::int64_t peakAllocatedBy(Work&& work) {
  const std::int64_t before = allocatedBytes;
  peakAllocatedBytes = before;
  work();
  return peakAllocatedBytes - before;
}

}  // namespace tavrel::bench

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  const auto now = tavrel::bench::allocatedBytes += static_cast<std::int64_t>(malloc_usable_size(block));
  auto& peak = tavrel::bench::peakAllocatedBytes;
  for (auto seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
  }
  return block;
}
void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  tavrel::bench::allocatedBytes -= static_cast<std::int64_t>(malloc_usable_size(block));
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  operator delete(block);
}
