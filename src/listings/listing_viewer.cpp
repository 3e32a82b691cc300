#include "listings/listing_viewer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "console/console.h"
#include "console/crunched.h"
#include "console/limited_text.h"
#include "fileio/files.h"
#include "fileio/host_files.h"
#include "fileio/io_dialog.h"
#include "listings/line_ends.h"
#include "screens/catalogue.h"

namespace quorvix {

namespace {

constexpr uint8_t ListingAttribute = 0x0E;
constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;
constexpr std::size_t PageLines = 23;
// The file is read a piece at a time, so that a long load takes the break key between pieces, and
// each piece is looked at for its line ends while it is still in the cache.
constexpr std::size_t ReadPiece = std::size_t{1} << 20;
// The pieces in which the pages of a text at least ReadiedFrom long are made ready ahead of the reading.
constexpr std::size_t ReadiedPiece = std::size_t{4} << 20;
constexpr std::size_t ReadiedFrom = std::size_t{8} << 20;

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

// Notes the line ends of the text not yet looked at: a block's worth at a time, straight into the
// block of line starts.
uint16_t IndexLines(Listing& listing) {
    static const LineScan scan = FastestLineScan();
    const uint8_t* text = listing.text;
    const uint8_t* end = text + listing.size;
    const uint8_t* from = text + listing.indexed;
    for (;;) {
        const std::size_t index = listing.lineCount - 1;
        const std::size_t block = index >> BlockShift;
        const std::size_t used = index & (BlockStarts - 1);
        // A block is had when its first start is noted, so only a line end that comes gets one.
        uint32_t* starts = block < listing.blockSlots ? listing.startBlocks[block] : nullptr;
        std::size_t noted = 0;
        const uint8_t* stop =
            NoteLineStarts(scan, text, from, end, starts == nullptr ? nullptr : starts + used,
                           starts == nullptr ? 0 : BlockStarts - used, noted);
        listing.lineCount += noted;
        if (stop == end) break;
        const auto position = static_cast<std::size_t>(stop - text);
        if (!AddLineStart(listing, position + (*stop == CR ? 2 : 1))) {
            listing.indexed = position;  // a retry notes this line end again
            return StatusNotEnoughMemory;
        }
        from = stop + 1;
    }
    listing.indexed = listing.size;
    return StatusSuccess;
}

// While a long file is read into the text, a helper thread has the text's pages made ready from its end
// down, so that the reading, which comes up from the start, meets fewer page faults: the two share that
// work until they meet. Under an address-space limit, where the thread's stack would take room that the
// text needs, or where no thread can be had, the reading has each piece made ready before it reads into
// it: the host makes a piece's pages ready in one go faster than a read meets their faults one by one.
struct PageReadier {
    std::atomic<std::size_t> reached{0};  // where the reading has come to
    std::atomic<bool> ended{false};
    std::thread helper;
    bool alone = false;

    PageReadier() = default;
    PageReadier(const PageReadier&) = delete;
    PageReadier& operator=(const PageReadier&) = delete;
    ~PageReadier() { stop(); }

    void start(uint8_t* text, std::size_t size) {
        if (size < ReadiedFrom) return;
        // The last piece is made ready here: where the host cannot, nothing more is tried.
        if (!host::ReadyForWriting(text + size - ReadiedPiece, ReadiedPiece)) return;
        alone = host::AddressSpaceLimited();
        if (alone) return;
        try {
            helper = std::thread([this, text, size] { ready(text, size - ReadiedPiece); });
        } catch (const std::system_error&) {
            alone = true;
        } catch (const std::bad_alloc&) {
            alone = true;
        }
    }

    void ready(uint8_t* text, std::size_t size) {
        for (std::size_t top = size; top >= ReadiedPiece; top -= ReadiedPiece) {
            const std::size_t bottom = top - ReadiedPiece;
            if (ended.load(std::memory_order_relaxed)) return;
            if (bottom < reached.load(std::memory_order_relaxed) + ReadPiece) return;
            if (!host::ReadyForWriting(text + bottom, ReadiedPiece)) return;
        }
    }

    // The room the reading is about to read into.
    void readying(uint8_t* to, std::size_t room) {
        if (alone) host::ReadyForWriting(to, room);
    }

    // The helper ends at its next piece: a reading that ended early leaves it nothing to do.
    void stop() {
        ended.store(true, std::memory_order_relaxed);
        if (helper.joinable()) helper.join();
    }
};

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
    // Where the room for the file's size is used up, the file has grown since: what follows is read
    // aside and appended, which makes more room.
    uint8_t aside[4096];
    PageReadier readier;
    readier.start(listing.text, listing.capacity);
    for (bool atEnd = false; !atEnd;) {
        const bool hasRoom = listing.size < listing.capacity;
        // The text may move to make more room: the helper is done with it first.
        if (!hasRoom) readier.stop();
        uint8_t* to = hasRoom ? listing.text + listing.size : aside;
        const std::size_t room =
            hasRoom ? std::min(listing.capacity - listing.size, ReadPiece) : sizeof aside;
        if (hasRoom) readier.readying(to, room);
        std::size_t count = 0;
        const uint8_t* begin = to;
        const uint8_t* end = to;
        if (CheckedFileStep(readingLabel, FindMode::Normal,
                            [&] { return ReadInto(file, to, room, count); }) != 0) {
            // As a failed read of one character does, an ignored failure leaves a Ctrl-Z in the text.
            begin = &CtrlZ;
            end = begin + 1;
        } else {
            // The text ends at the end of the file or before its first Ctrl-Z.
            const void* mark = std::memchr(to, CtrlZ, count);
            end = mark != nullptr ? static_cast<const uint8_t*>(mark) : to + count;
            atEnd = count == 0 || mark != nullptr;
            if (hasRoom) {  // read into the text already: only its lines are left to note
                listing.size += static_cast<std::size_t>(end - begin);
                begin = end;
                readier.reached.store(listing.size, std::memory_order_relaxed);
            }
        }
        const auto added = [&] { return AddListingText(listing, begin, end); };
        if (CheckedFileStep(readingLabel, FindMode::Normal, added) != 0) break;  // what was read is shown
    }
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
