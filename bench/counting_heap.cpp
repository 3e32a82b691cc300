#include "counting_heap.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace quorvix::bench {

std::atomic<std::size_t> heapAllocations{0};
std::atomic<std::size_t> heapLiveBytes{0};
std::atomic<std::size_t> heapPeakBytes{0};

namespace {

void* Counted(void* block) {
    if (block == nullptr) return nullptr;
    ++heapAllocations;
    const std::size_t live = heapLiveBytes += malloc_usable_size(block);
    std::size_t peak = heapPeakBytes;
    while (live > peak && !heapPeakBytes.compare_exchange_weak(peak, live)) {
    }
    return block;
}

}  // namespace

}  // namespace quorvix::bench

void* operator new(std::size_t size) {
    void* block = quorvix::bench::Counted(std::malloc(size == 0 ? 1 : size));
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return quorvix::bench::Counted(std::malloc(size == 0 ? 1 : size));
}
void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    quorvix::bench::heapLiveBytes -= malloc_usable_size(block);
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    operator delete(block);
}
