#include "listings/listing_viewer.h"

#include <algorithm>
#include <string>

#include "console/console.h"
#include "console/crunched.h"
#include "console/limited_text.h"
#include "fileio/files.h"
#include "fileio/io_dialog.h"
#include "screens/catalogue.h"

namespace quorvix {

namespace {

constexpr uint8_t ListingAttribute = 0x0E;
constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr uint32_t PageLines = 23;

struct ListingFrame {
    std::string_view fileName;
    const CrunchedImage* image;
};

const ListingFrame ListingFrames[] = {
    {"QUORVIX.CNF", &ConferenceFrameImage},
    {"QUORVIX.BBS", &SystemFrameImage},
};

struct ScrollKey {
    uint8_t scanCode;
    uint32_t (*scroll)(uint32_t top, uint32_t lineCount);
};

constexpr ScrollKey ScrollKeys[] = {
    {ScanUp, [](uint32_t top, uint32_t) { return top > 1 ? top - 1 : top; }},
    {ScanDown, [](uint32_t top, uint32_t lineCount) { return top < lineCount ? top + 1 : top; }},
    {ScanPgUp, [](uint32_t top, uint32_t) { return top > PageLines + 1 ? top - PageLines : 1u; }},
    {ScanPgDn, [](uint32_t top,
                  uint32_t lineCount) { return top + PageLines + 1 < lineCount ? top + PageLines : top; }},
};

// A LF ends a line of its own unless it completes a CR LF pair.
bool IsLoneLineFeed(const std::vector<uint8_t>& text, std::size_t position) {
    return text[position] == LF && (position == 0 || text[position - 1] != CR);
}

void DrawFrame(std::string_view fileName) {
    for (const ListingFrame& frame : ListingFrames) {
        if (frame.fileName == fileName) DrawCrunched(*frame.image, 0);
    }
}

uint32_t Scrolled(uint8_t scanCode, uint32_t top, uint32_t lineCount) {
    for (const ScrollKey& key : ScrollKeys) {
        if (key.scanCode == scanCode) return key.scroll(top, lineCount);
    }
    return top;
}

void ShowListing(const Listing& listing) {
    const auto lineCount = static_cast<uint32_t>(ListingLineCount(listing));
    uint32_t top = 1;
    SetWindow(2, 2, ScreenColumns - 1, ScreenRows - 1);
    for (;;) {
        DrawPage(listing, top);
        const uint8_t key = GetKey();
        if (key == 0) {
            top = Scrolled(GetKey(), top, lineCount);
        } else if (key == CharEscape) {
            return;
        }
    }
}

}  // namespace

void AddListingChar(Listing& listing, uint8_t character) {
    const auto position = static_cast<uint32_t>(listing.text.size());
    listing.text.push_back(character);
    if (character == CR) {
        listing.lines.back().end = position;
        listing.lines.push_back(ListingLine{position + 2, position + 2});
    } else if (IsLoneLineFeed(listing.text, position)) {
        listing.lines.back().end = position;
        listing.lines.push_back(ListingLine{position + 1, position + 1});
    }
}

Listing LoadListing(std::string_view fileName) {
    const LimitedText<75> openingLabel(std::string("Opening ") + std::string(fileName));
    const LimitedText<75> readingLabel(std::string("Reading ") + std::string(fileName));
    TextFile file;
    AssignFile(file, fileName);
    CheckedFileStep(openingLabel, FindMode::Normal, [&file] { return OpenForReading(file); });
    Listing listing;
    do {
        uint8_t character = 0;
        CheckedFileStep(readingLabel, FindMode::Normal, [&] { return ReadChar(file, character); });
        AddListingChar(listing, character);
    } while (!AtEndOfFile(file));
    // Nothing was written, so a failed close loses nothing: it is not reported.
    CloseFile(file);
    return listing;
}

void DrawPage(const Listing& listing, uint32_t top) {
    ClearWindow();
    const auto lineCount = static_cast<uint32_t>(ListingLineCount(listing));
    const uint32_t last = std::min(top + PageLines, lineCount);
    if (top < 1 || last <= top) return;
    // Lines top to last - 1 with the line ends between them, but not the one after line last - 1, so
    // that the cursor stays on the page's last row and the window does not scroll.
    const std::size_t from = listing.lines[top - 1].start;
    const std::size_t to = std::min<std::size_t>(listing.lines[last - 2].end, listing.text.size());
    for (std::size_t position = from; position < to; ++position) {
        if (IsLoneLineFeed(listing.text, position)) {
            NewLine();
        } else {
            PutChar(listing.text[position]);
        }
    }
}

void ListingViewer(std::string_view fileName) {
    const LimitedText<255> name(fileName);
    console.textAttribute = ListingAttribute;
    SetWindow(1, 1, ScreenColumns, ScreenRows);
    ClearWindow();
    PutText("Reading ");
    PutText(name);
    PutText(" . . .");
    NewLine();
    const Listing listing = LoadListing(name);
    SetCursorShape(CursorHidden);
    DrawFrame(name);
    ShowListing(listing);
    SetWindow(1, 1, ScreenColumns, ScreenRows);
    SetCursorShape(CursorHidden);
    DrawCrunched(MainMenuImage, 0);
}

}  // namespace quorvix
