// The scrolling viewer of the two listing files, QUORVIX.CNF and QUORVIX.BBS (main-menu items D and
// E): the whole file is read one character at a time, then shown 23 lines a page until Esc.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvix {

// One line of a listing: its text runs from start up to end (not included), positions in the text.
// A line ends at a CR, after which the next starts two positions on (the LF is taken for granted), or
// at a LF that does not follow a CR, after which the next starts at once.
struct ListingLine {
    uint32_t start;
    uint32_t end;
};

// A listing as read: its characters, CR and LF included, and its lines, line 1 first. The last line is
// what follows the last line end; it is never shown, and its end stays at its start.
struct Listing {
    std::vector<uint8_t> text;
    std::vector<ListingLine> lines{{0, 0}};
};

// Reads the file whole under the status protocol: "Opening" and "Reading" with the name in the dialog.
Listing LoadListing(std::string_view fileName);

// The number of lines, the empty one after the last line end included.
inline std::size_t ListingLineCount(const Listing& listing) {
    return listing.lines.size();
}

// Adds one character read from the file to the listing and notes the line it ends, if any.
void AddListingChar(Listing& listing, uint8_t character);

// Draws lines top to top + 22 (1-based, at most up to the one before the last) into the window.
void DrawPage(const Listing& listing, uint32_t top);

// Reads the file, shows it until Esc and returns with the main menu's image drawn, the window at the
// full screen, the cursor hidden and the attribute 0E.
void ListingViewer(std::string_view fileName);

}  // namespace quorvix
