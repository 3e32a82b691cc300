// Menu item F: the systems of the newest nodelist, three to a page inside a full-screen frame.
#pragma once

#include "listings/nodelist.h"

namespace quorvix {

// Loads the nodelist, pages through it until Esc, then releases the list and leaves the window on
// the full screen; the caller draws what follows.
void ShowNodelist();
// Writes the entry's seven labelled lines at the cursor, the last without a line end; nothing for
// none.
void DrawNodeEntry(const NodeEntry* entry);
// Clears the page and shows up to three entries from the top one on.
void DrawNodePage(const NodeEntry* topEntry);

}  // namespace quorvix
