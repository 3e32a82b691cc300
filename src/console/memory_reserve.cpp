#include "console/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace quorvix {

namespace {

// Several frames of the largest window the writer compares and builds, with room to spare.
constexpr std::size_t ReserveBytes = 8 * 1024 * 1024;

void* reserve = nullptr;
int drawing = 0;  // frames within frames count once

// Called by operator new when an allocation fails: with the reserve given back it tries again; without
// one the allocation fails as it would have.
void ReleaseReserve() {
    if (reserve == nullptr) {
        std::set_new_handler(nullptr);
        return;
    }
    std::free(reserve);
    reserve = nullptr;
}

}  // namespace

bool TakeMemoryReserve() {
    if (reserve == nullptr) reserve = std::malloc(ReserveBytes);
    return reserve != nullptr;
}

void BeginDrawing() {
    if (drawing++ == 0) std::set_new_handler(ReleaseReserve);
}

void EndDrawing() {
    if (--drawing > 0) return;
    std::set_new_handler(nullptr);
    TakeMemoryReserve();
}

}  // namespace quorvix
