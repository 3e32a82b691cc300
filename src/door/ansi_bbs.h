// What a BBS client speaking ANSI-BBS can do: the door's capability set, in place of a terminal
// description, and what the client adds to it once it has said what it is.
#pragma once

#include "console/capabilities.h"
#include "door/client_answers.h"

namespace quorvix {

// Eight colours with bold for the bright ones, blink and reverse, ANSI's cursor moves and erasures, and
// no scrolling region, repeat or line-drawing set: the code page's own bytes draw the lines.
Capabilities AnsiBbsCapabilities();

// The sequence that turns a client's auto margins off, and the one that turns them on again.
inline constexpr const char* AutoMarginsOff = "\x1b[?7l";
inline constexpr const char* AutoMarginsOn = "\x1b[?7h";

// What a client that told its kind (ClientAnswers) can do beyond that, with its auto margins off for the
// run, so that the last column, the bottom right cell among them, is written in place: a VT-class
// terminal's scrolling region with index and reverse index; CTerm's as well, with its scroll up and
// down, repeat, erase characters and absolute column and row. Unchanged for a client that told nothing.
void AddClientCapabilities(Capabilities& capabilities, ClientKind kind);

}  // namespace quorvix
