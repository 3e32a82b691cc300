// Menu item J: the application wizard and the application file it writes.
#pragma once

#include <cstdint>

#include "console/limited_text.h"

namespace quorvix {

// Introduction, the three pages and, once confirmed, the application file and the submission screen.
// The caller draws what follows.
void RunApplicationWizard();

// A caller who came through a board, in a door: the file stays on that board, and the closing screen
// says that the board has received it. Many callers write into the one folder, so a caller's file
// never replaces another's (it takes the next free name, QUAYLE1.APL, QUAYLE2.APL, ...), and a last
// name that gives no file name is sent back to be filled in.
void SetBoardCaller(bool boardCaller);
bool IsBoardCaller();

// The application file's name in CP437, as the screen shows it: the last name without spaces, dots
// and control characters, at most 8 characters of it, then ".APL", a-z in capitals. The host's name
// of the file is this name as the host names files (on POSIX in the locale's encoding, on Windows in
// UTF-8 for its UTF-16); a character that encoding lacks becomes "_" there, and the closing screen
// shows it so too.
LimitedText<12> MakeApplicationFileName();

// The name a board caller's file takes when that name is taken: the number after as much of the
// last name's part as keeps 8 characters (QUAYLE1.APL, QUAYLE12.APL, MARCHET1.APL).
LimitedText<12> NumberedApplicationFileName(uint32_t number);

}  // namespace quorvix
