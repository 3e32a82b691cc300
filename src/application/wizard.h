// Menu item J: the application wizard and the application file it writes.
#pragma once

#include "console/limited_text.h"

namespace quorvix {

// Introduction, the three pages and, once confirmed, the application file and the submission screen.
// The caller draws what follows.
void RunApplicationWizard();

// In a door the file stays on the board the caller came through, and the closing screen says that the
// board has received it.
void SayFileReceivedByBoard(bool receivedByBoard);

// The application file's name in CP437, as the screen shows it: the last name without spaces, dots
// and control characters, at most 8 characters of it, then ".APL", a-z in capitals. The host's name
// of the file is this name in the locale's encoding; a character the locale lacks becomes "_" there,
// and the closing screen shows it so too.
LimitedText<12> MakeApplicationFileName();

}  // namespace quorvix
