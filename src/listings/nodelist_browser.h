// Menu item F: the systems of the newest nodelist, three to a page inside a full-screen frame, with
// a search, a jump to an address, a filter and each entry's flags in words.
#pragma once

#include <optional>
#include <string>

#include "listings/node_search.h"
#include "listings/nodelist.h"

namespace quorvix {

// Loads the nodelist, pages through it until Esc, then releases the list and leaves the window on
// the full screen; the caller draws what follows.
void ShowNodelist();
// The browser for choosing a system to pick up mail from: it starts filtered to zone coordinators,
// hosts and hubs, and Enter gives the top entry's name and address, "Rainshadow Data BBS (57:100/10)";
// none after Esc. Leaves the window on the full screen; the caller draws what follows.
std::optional<std::string> PickNodelistSystem();
// Writes the entry's seven labelled lines at the cursor, the last without a line end; nothing for
// none.
void DrawNodeEntry(const NodeEntry* entry);
// Clears the page and shows up to three entries from the top one on.
void DrawNodePage(const ShownEntries& shown);

}  // namespace quorvix
