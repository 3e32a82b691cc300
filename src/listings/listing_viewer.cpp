#include "listings/listing_viewer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "console/console.h"
#include "console/crunched.h"
#include "console/limited_text.h"
#include "fileio/files.h"
#include "fileio/io_dialog.h"
#include "listings/text_scan.h"
#include "screens/catalogue.h"

namespace quorvix {

namespace {

constexpr uint8_t ListingAttribute = 0x0E;
constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr std::size_t PageLines = 23;

struct ListingFrame {
    std::string_view fileName;
    const CrunchedImage* image;
};

const ListingFrame ListingFrames[] = {
    {ConferenceListingName, &ConferenceFrameImage},
    {SystemListingName, &SystemFrameImage},
};

struct ScrollKey {
    uint8_t scanCode;
    std::size_t (*scroll)(std::size_t top, std::size_t lineCount);
};

std::size_t LineUp(std::size_t top, std::size_t) {
    return top > 1 ? top - 1 : top;
}
std::size_t LineDown(std::size_t top, std::size_t lineCount) {
    return top < lineCount ? top + 1 : top;
}

// The wheel scrolls as the arrows do.
constexpr ScrollKey ScrollKeys[] = {
    {ScanUp, LineUp},
    {ScanDown, LineDown},
    {ScanWheelUp, LineUp},
    {ScanWheelDown, LineDown},
    {ScanPgUp,
     [](std::size_t top, std::size_t) { return top > PageLines + 1 ? top - PageLines : std::size_t{1}; }},
    {ScanPgDn, [](std::size_t top,
                  std::size_t lineCount) { return top + PageLines + 1 < lineCount ? top + PageLines : top; }},
};

// A LF ends a line of its own unless it completes a CR LF pair.
bool IsLoneLineFeed(const uint8_t* text, std::size_t position) {
    return text[position] == LF && (position == 0 || text[position - 1] != CR);
}

constexpr std::size_t BlockShift = 14;
constexpr std::size_t BlockStarts = std::size_t{1} << BlockShift;

// Raw memory that a lack of it reports as a null pointer, never by throwing.
template <typename T>
T* Allocate(std::size_t count) {
    return static_cast<T*>(::operator new(count * sizeof(T), std::nothrow));
}

// Notes that a line starts at the position; false when memory for its block cannot be had.
bool AddLineStart(Listing& listing, std::size_t start) {
    const std::size_t index = listing.lineCount - 1;  // line 1's start, 0, is not stored
    const std::size_t block = index >> BlockShift;
    if ((index & (BlockStarts - 1)) == 0) {
        if (block == listing.blockSlots) {
            const std::size_t slots = std::max<std::size_t>(16, listing.blockSlots * 2);
            uint32_t** blocks = Allocate<uint32_t*>(slots);
            if (blocks == nullptr) return false;
            std::copy_n(listing.startBlocks, listing.blockSlots, blocks);
            ::operator delete(listing.startBlocks);
            listing.startBlocks = blocks;
            listing.blockSlots = slots;
            std::fill(blocks + block, blocks + slots, nullptr);
        }
        if (listing.startBlocks[block] == nullptr)
            listing.startBlocks[block] = Allocate<uint32_t>(BlockStarts);
        if (listing.startBlocks[block] == nullptr) return false;
    }
    listing.startBlocks[block][index & (BlockStarts - 1)] = static_cast<uint32_t>(start);
    ++listing.lineCount;
    return true;
}

// The first CR or LF from the position on, or the end: a listing has a line end every few dozen
// characters, so one search for both costs far less than a search for each or a look at every
// character.
const uint8_t* FindLineEnd(const uint8_t* from, const uint8_t* end) {
    return FirstOf(from, end, end, CR, LF);
}

// Notes the line ends of the text not yet looked at.
uint16_t IndexLines(Listing& listing) {
    const uint8_t* text = listing.text;
    const uint8_t* end = text + listing.size;
    for (const uint8_t* lineEnd = FindLineEnd(text + listing.indexed, end); lineEnd != end;
         lineEnd = FindLineEnd(lineEnd + 1, end)) {
        const auto position = static_cast<std::size_t>(lineEnd - text);
        const bool endsLine = *lineEnd == CR || IsLoneLineFeed(text, position);
        if (endsLine && !AddLineStart(listing, position + (*lineEnd == CR ? 2 : 1))) {
            listing.indexed = position;  // a retry notes this line end again
            return StatusNotEnoughMemory;
        }
    }
    listing.indexed = listing.size;
    return StatusSuccess;
}

void DrawFrame(std::string_view fileName) {
    for (const ListingFrame& frame : ListingFrames) {
        if (frame.fileName == fileName) DrawCrunched(*frame.image, 0);
    }
}

std::size_t Scrolled(uint8_t scanCode, std::size_t top, std::size_t lineCount) {
    for (const ScrollKey& key : ScrollKeys) {
        if (key.scanCode == scanCode) return key.scroll(top, lineCount);
    }
    return top;
}

void ShowListing(const Listing& listing) {
    std::size_t top = 1;
    SetWindow(2, 2, ScreenColumns - 1, ScreenRows - 1);
    for (;;) {
        DrawPage(listing, top);
        const uint8_t key = GetKey();
        if (key == 0) {
            top = Scrolled(GetKey(), top, listing.lineCount);
        } else if (key == CharEscape) {
            return;
        }
    }
}

}  // namespace

Listing::~Listing() {
    for (std::size_t block = 0; block < blockSlots; ++block) ::operator delete(startBlocks[block]);
    ::operator delete(startBlocks);
    ::operator delete(text);
}

uint16_t ReserveListing(Listing& listing, uint64_t size) {
    if (size > listing.textLimit) return StatusFileTooLarge;
    if (size <= listing.capacity) return StatusSuccess;
    const auto capacity = static_cast<std::size_t>(size);
    uint8_t* text = Allocate<uint8_t>(capacity);
    if (text == nullptr) return StatusNotEnoughMemory;
    if (listing.size > 0) std::memcpy(text, listing.text, listing.size);
    ::operator delete(listing.text);
    listing.text = text;
    listing.capacity = capacity;
    return StatusSuccess;
}

uint16_t AddListingText(Listing& listing, const uint8_t*& begin, const uint8_t* end) {
    const auto count = static_cast<std::size_t>(end - begin);
    if (listing.size + count > listing.capacity) {
        // More than the file's size when the reading began: it has grown since. Room for an eighth
        // more keeps such growth from copying the text at every fetch.
        const uint64_t wanted =
            std::max<uint64_t>(listing.size + count, listing.capacity + listing.capacity / 8);
        uint16_t status = ReserveListing(listing, std::min<uint64_t>(wanted, listing.textLimit));
        if (status == StatusSuccess && listing.size + count > listing.capacity) status = StatusFileTooLarge;
        if (status != StatusSuccess) return status;
    }
    if (count > 0) std::memcpy(listing.text + listing.size, begin, count);
    listing.size += count;
    begin = end;
    return IndexLines(listing);
}

std::size_t LineStart(const Listing& listing, std::size_t line) {
    if (line <= 1) return 0;
    const std::size_t index = line - 2;
    return listing.startBlocks[index >> BlockShift][index & (BlockStarts - 1)];
}

std::size_t LineEnd(const Listing& listing, std::size_t line) {
    // The next line starts one past a lone LF, or two past a CR.
    const std::size_t next = LineStart(listing, line + 1);
    const bool afterLoneLf = next - 1 < listing.size && IsLoneLineFeed(listing.text, next - 1);
    return afterLoneLf ? next - 1 : next - 2;
}

void LoadListing(std::string_view fileName, Listing& listing) {
    const LimitedText<75> openingLabel(std::string("Opening ") + std::string(fileName));
    const LimitedText<75> readingLabel(std::string("Reading ") + std::string(fileName));
    TextFile file;
    AssignFile(file, fileName);
    if (CheckedFileStep(openingLabel, FindMode::Normal, [&file] { return OpenForReading(file); }) != 0)
        return;
    const uint64_t fileSize = FileSize(file);
    if (CheckedFileStep(readingLabel, FindMode::Normal, [&] { return ReserveListing(listing, fileSize); }) !=
        0) {
        return;
    }
    do {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (CheckedFileStep(readingLabel, FindMode::Normal, [&] { return ReadRun(file, begin, end); }) != 0) {
            // As a failed read of one character does, an ignored failure leaves a Ctrl-Z in the text.
            begin = &CtrlZ;
            end = begin + 1;
        }
        const auto added = [&] { return AddListingText(listing, begin, end); };
        if (CheckedFileStep(readingLabel, FindMode::Normal, added) != 0) break;  // what was read is shown
    } while (!AtEndOfFile(file));
    // Nothing was written, so a failed close loses nothing: it is not reported.
    CloseFile(file);
}

void DrawPage(const Listing& listing, std::size_t top) {
    ClearWindow();
    const std::size_t last = std::min(top + PageLines, listing.lineCount);
    if (top < 1 || last <= top) return;
    // Lines top to last - 1 with the line ends between them, but not the one after line last - 1, so
    // that the cursor stays on the page's last row and the window does not scroll.
    const std::size_t from = LineStart(listing, top);
    const std::size_t to = std::min(LineEnd(listing, last - 1), listing.size);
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
    Listing listing;
    LoadListing(name, listing);
    SetCursorShape(CursorHidden);
    DrawFrame(name);
    ShowListing(listing);
    SetWindow(1, 1, ScreenColumns, ScreenRows);
}

}  // namespace quorvix
