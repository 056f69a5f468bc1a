#include "core/memory_reserve.h"

#include <atomic>
#include <new>

namespace {

std::atomic<char*> g_reserve{nullptr};
std::atomic<bool> g_ranOut{false};

}  // namespace

void holdMemoryReserve(std::size_t bytes) {
  // Never touched: it holds room for the allocator, not pages.
  char* reserve = new (std::nothrow) char[bytes];
  char* none = nullptr;
  if (reserve && !g_reserve.compare_exchange_strong(none, reserve)) delete[] reserve;
}

void noteMemoryRanOut() {
  g_ranOut.store(true);
  delete[] g_reserve.exchange(nullptr);
}

bool memoryRanOut() { return g_ranOut.load(); }
