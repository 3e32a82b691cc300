#include "console/memory_reserve.h"

#include <cstdlib>
#include <new>

namespace quorvix {

namespace {

// Several frames of the largest window the writer compares and builds, with room to spare, in pieces
// small enough to come from the heap: given back, they serve the frame's own small allocations, and
// they are had again from the same heap however little address space is left outside it.
constexpr std::size_t PieceBytes = 32 * 1024;
constexpr int Pieces = 256;

struct Piece {
    Piece* next;
};

// Only the thread that draws holds and gives back the reserve: the handler is the process's, and a
// helper thread whose allocation fails meanwhile must neither free the reserve under the drawing
// thread nor take it from the frame.
Piece* reserve = nullptr;
int held = 0;
thread_local int drawing = 0;  // frames within frames count once

// Called by operator new when an allocation fails: with the reserve given back it tries again; without
// one, or on a thread that is not drawing, the allocation fails as it would have.
void ReleaseReserve() {
    if (drawing == 0) throw std::bad_alloc();
    if (reserve == nullptr) {
        std::set_new_handler(nullptr);
        return;
    }
    while (reserve != nullptr) {
        Piece* next = reserve->next;
        std::free(reserve);
        reserve = next;
    }
    held = 0;
}

}  // namespace

bool TakeMemoryReserve() {
    while (held < Pieces) {
        auto* piece = static_cast<Piece*>(std::malloc(PieceBytes));
        if (piece == nullptr) return false;
        piece->next = reserve;
        reserve = piece;
        ++held;
    }
    return true;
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
