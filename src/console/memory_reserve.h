// Memory kept back for drawing: a load that takes all the memory there is fails as it should, and the
// screen that says so ("Insufficient memory") must still be drawn, which allocates. Only drawing may
// use the reserve, so that a load, which reports a lack of memory itself, never eats it.
#pragma once

namespace quorvix {

// Takes the reserve, where it is not held; false where the memory cannot be had now.
bool TakeMemoryReserve();

// While a frame is drawn: an allocation that fails gives the reserve back to the system and is tried
// again. At the end of the frame the reserve is taken again where the memory is there by then. Calls
// may nest.
void BeginDrawing();
void EndDrawing();

}  // namespace quorvix
