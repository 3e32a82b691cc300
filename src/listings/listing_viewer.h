// The scrolling viewer of the two listing files, QUORVIX.CNF and QUORVIX.BBS (main-menu items D and
// E): the whole file is read into memory, then shown 23 lines a page until Esc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvix {

// The two listing files: the conferences (menu item D) and the member systems (item E).
inline constexpr std::string_view ConferenceListingName = "QUORVIX.CNF";
inline constexpr std::string_view SystemListingName = "QUORVIX.BBS";

// Positions in a listing's text are 32 bits, and a line may start two places past the last
// character: a longer text is refused.
inline constexpr std::size_t ListingTextLimit = UINT32_MAX - 2;

// A listing as read: its characters, CR and LF included, and where each line starts. A line ends at a
// CR, after which the next starts two positions on (the LF is taken for granted), or at a LF that
// does not follow a CR, after which the next starts at once. The last line is what follows the last
// line end; it is never shown. A line end costs its start and nothing else: the starts of lines 2 on
// are kept in blocks that are never moved, and the text takes the file's size.
struct Listing {
    Listing() = default;
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    ~Listing();

    uint8_t* text = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    uint32_t** startBlocks = nullptr;
    std::size_t blockSlots = 0;
    std::size_t lineCount = 1;
    std::size_t indexed = 0;  // the text before this position has its line ends noted
    std::size_t textLimit = ListingTextLimit;
};

// Reads the file whole under the status protocol, "Opening" and "Reading" with the name in the
// dialog. When memory runs out, or the file is longer than the text can be, the dialog says so:
// Retry tries again, Ignore keeps what was read. An open that failed and was ignored gives an empty
// listing.
void LoadListing(std::string_view fileName, Listing& listing);

// Makes room for a text of this size: 0, 8 (no memory) or 108 (longer than the listing's limit).
uint16_t ReserveListing(Listing& listing, uint64_t size);
// Appends the characters from begin to end and notes the lines they end: 0, 8 or 108. Characters
// taken into the text move begin on, so that a call repeated after a failure goes on where it stopped.
uint16_t AddListingText(Listing& listing, const uint8_t*& begin, const uint8_t* end);

// Where line n (1-based, below lineCount) starts, and where its text ends (not included).
std::size_t LineStart(const Listing& listing, std::size_t line);
std::size_t LineEnd(const Listing& listing, std::size_t line);

// Draws lines top to top + 22 (1-based, at most up to the one before the last) into the window.
void DrawPage(const Listing& listing, std::size_t top);

// Reads the file, shows it until Esc and returns with the window at the full screen, the cursor
// hidden and the attribute 0E; the caller draws what follows.
void ListingViewer(std::string_view fileName);

}  // namespace quorvix
