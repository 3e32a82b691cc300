// Menu item J: the application wizard and the application file it writes.
#pragma once

#include "console/limited_text.h"

namespace quorvix {

// Introduction, the three pages and, once confirmed, the application file and the submission screen.
// Returns with the main menu drawn and the cursor hidden.
void RunApplicationWizard();

// The application file's name: the last name without spaces and dots, at most 8 characters of it,
// then ".APL", in capitals.
LimitedText<12> MakeApplicationFileName();

}  // namespace quorvix
