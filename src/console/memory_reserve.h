// Memory kept back for drawing: a load that takes all the memory there is fails as it should, and the
// screen that says so ("Insufficient memory") must still be drawn, which allocates. Only drawing may
// use the reserve, so that a load, which reports a lack of memory itself, never eats it. And room in a
// standard container that a lack of memory refuses softly, for the containers as big as their input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace quorvix {

// The most elements that RoomFor grants, as if memory ran out past it. Tests lower it.
inline std::size_t RoomLimit = SIZE_MAX;

// Runs build, which fills standard containers or strings that can be as big as the input, and gives
// its answer; false also when their memory ran out, all that build made then given back by their
// destructors. A standard container reports a lack of memory by throwing, and this is the one place
// that turns that into an answer.
template <typename Build>
bool Built(Build build) {
    try {
        return build();
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

// Room in the container for count elements in all, where it has less; false, the container as it was,
// when the memory cannot be had. A container as big as its input takes its room here first and then
// grows only within it.
template <typename Container>
bool RoomFor(Container& container, std::size_t count) {
    if (count <= container.capacity()) return true;
    if (count > RoomLimit) return false;
    return Built([&] {
        container.reserve(count);
        return true;
    });
}

// Takes the reserve, where it is not held; false where the memory cannot be had now.
bool TakeMemoryReserve();

// While a frame is drawn: an allocation that fails gives the reserve back to the system and is tried
// again. At the end of the frame the reserve is taken again where the memory is there by then. Calls
// may nest.
void BeginDrawing();
void EndDrawing();

}  // namespace quorvix
