// What a BBS client speaking ANSI-BBS can do: the door's capability set, in place of a terminal
// description. No terminfo, no query of the client.
#pragma once

#include "console/capabilities.h"

namespace quorvix {

// Eight colours with bold for the bright ones, blink and reverse, ANSI's cursor moves and erasures, and
// no scrolling region, repeat or line-drawing set: the code page's own bytes draw the lines.
Capabilities AnsiBbsCapabilities();

}  // namespace quorvix
