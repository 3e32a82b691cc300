// The line ends of a listing's text: every CR, and every LF that follows no CR. The line after a CR starts
// two characters on (the LF after it is taken for granted), the one after a LF one character on. The
// scans look at 64 characters at a time through masks of them: with AVX2 where the processor has it,
// with SSE2 on every other x86-64, and one character at a time elsewhere; all of them note the same.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvix {

enum class LineScan : uint8_t { Plain, Sse2, Avx2 };

// True when this build and this processor can run the scan.
bool LineScanRuns(LineScan scan);
// The fastest scan that runs here.
LineScan FastestLineScan();

// Notes in starts, at most room of them, where the lines after the line ends in [from, end) start, as
// positions in text, and counts them in noted. Answers the line end that found no room, or end when
// every one was noted. A LF at from ends a line unless the character before it (past the start of
// text) is a CR. The scan must run here.
const uint8_t* NoteLineStarts(LineScan scan, const uint8_t* text, const uint8_t* from, const uint8_t* end,
                              uint32_t* starts, std::size_t room, std::size_t& noted);

}  // namespace quorvix
