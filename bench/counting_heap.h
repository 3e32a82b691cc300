// The benchmarks' view of the heap: every allocation of the process goes through a counting
// operator new (counting_heap.cpp), so that what a load takes can be told exactly.
#pragma once

#include <atomic>
#include <cstddef>

namespace quorvix::bench {

extern std::atomic<std::size_t> heapAllocations;
// As the allocator hands the blocks out, rounding included.
extern std::atomic<std::size_t> heapLiveBytes;
// The most that was live since the last reset: set it to heapLiveBytes to start a measurement.
extern std::atomic<std::size_t> heapPeakBytes;

}  // namespace quorvix::bench
