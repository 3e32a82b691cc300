// The network's nodelist: reading its Zone, Host, Hub and node lines into a doubly linked list of
// entries (where the list comes from: nodelist_sources.h; their memory: node_memory.h). Every file
// operation goes through the status protocol of the I/O error dialog.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/limited_text.h"
#include "fileio/files.h"

namespace quorvix {

enum NodeKind : uint8_t {
    ZoneCoordinator = 0,
    RegionalHost = 1,
    AreaHub = 2,
    OrdinaryNode = 3,
};

// The modem types that a line's flags name; an entry starts with ModemTypical.
enum ModemTypeCode : uint8_t {
    ModemTypical = 0,
    ModemDualStandard = 1,
    ModemHst = 2,
    ModemV32 = 3,
    ModemV32bis = 4,
    ModemHayes = 5,
};

// The texts of an entry, in the order they follow it in memory.
enum NodeText : uint8_t {
    TextSystemName,
    TextLocation,
    TextSysop,
    TextPhone,
    TextSpeed,
    TextFlags,
    NodeTextCount
};

// One system: its fixed part and then the characters of its texts, no more than they hold, so that a
// list of many short lines costs little more than the file.
struct NodeEntry {
    NodeEntry* next = nullptr;
    NodeEntry* previous = nullptr;
    uint16_t zone = 0;
    uint16_t net = 0;
    uint16_t node = 0;
    NodeKind kind = OrdinaryNode;
    uint8_t modemType = ModemTypical;
    // One byte for the three, so that the fixed part stays 40 bytes.
    bool crashMail : 1 = false;
    bool errorCorrection : 1 = false;
    bool compression : 1 = false;
    uint8_t textLengths[NodeTextCount] = {};
    // The common flags that the flags carry, one bit each (see CommonFlagsOf), so that a filter by
    // them need not read the flags of every entry.
    uint32_t commonFlags = 0;
    // One bit for each user flag the flags carry, by the flag's text (see UserFlagBit): a filter by
    // user flags reads the flags only of the entries that have every bit of those it wants.
    uint32_t userFlagBits = 0;

    std::string_view text(NodeText which) const;
    std::string_view systemName() const { return text(TextSystemName); }  // at most 50 characters
    std::string_view location() const { return text(TextLocation); }      // at most 40
    std::string_view sysop() const { return text(TextSysop); }            // at most 35
    std::string_view phone() const { return text(TextPhone); }            // at most 35
    std::string_view speed() const { return text(TextSpeed); }            // at most 5
    // The fields after the speed as the line gave them, joined by commas (at most 255 characters).
    std::string_view flags() const { return text(TextFlags); }
};

// The longest address written zone:net/node, "65535:65535/65535".
inline constexpr std::size_t LongestAddress = 17;
// Writes "zone:net/", the part of an address that a net's entries share, from to on; gives its end.
char* WriteNetPrefix(char* to, uint16_t zone, uint16_t net);
// The entry's address, zone:net/node.
std::string AddressText(const NodeEntry& entry);

// The memory that a list's entries are carved from (see ReadNodelist).
struct NodeBlock;

// The distinct texts of the user flags that a list's entries carry, gathered while it is read, so that
// the filter's choices need not read every entry: a table by the texts' hashes, each text lying in an
// entry. Empty views are free slots; the slots are none or a power of two.
struct UserFlagTexts {
    std::vector<std::string_view> slots;
    std::size_t count = 0;
};

// The entries in the order of their lines; both ends are null when the list is empty.
struct NodeList {
    NodeEntry* head = nullptr;
    NodeEntry* tail = nullptr;
    NodeBlock* blocks = nullptr;  // the newest first
    std::size_t count = 0;        // of the entries, so that a list of them is made at its size
    UserFlagTexts userFlags;
};

// One reading of a nodelist: the file and where the reading stands in it.
struct NodelistReader {
    TextFile file;
    // Zone and net start at 0, so entries before the first Zone or Host line get zone 0 and net 0.
    uint16_t currentZone = 0;
    uint16_t currentNet = 0;
    // The next character is the first of a line: only there does ";" open a comment, because old
    // lists carry ";" inside their flags.
    bool atLineStart = true;
    // A successful read delivered Ctrl-Z: the text of the file is over, and nothing after it is read.
    bool atEnd = false;
    // The text of the field read last.
    LimitedText<50> fieldText;
    // A long text is cut at line ends into pieces of about this many bytes, which helper threads read
    // into lists of their own while this one fetches the next; the lists are joined in the order of
    // the text. 0: as the size of the file suggests, and a short file is read here alone.
    std::size_t pieceBytes = 0;
    // The helper threads for the pieces; 0: one for each further core, up to MostReadingHelpers. The
    // threads are kept for later readings, and those an earlier reading started may help too.
    unsigned helpers = 0;
};

inline constexpr unsigned MostReadingHelpers = 8;

// Reads one field of the reader's file into its fieldText; true when a line end (or the end of the
// file) ended it.
bool ReadNodelistField(NodelistReader& reader);
// Reads the reader's file, just opened, to its end. The entries are carved one after another from
// blocks of many entries each: a list of half a million systems is then a few hundred allocations,
// read, walked and given back quickly, and its entries lie in the order of the list (within each
// piece, when it is read in pieces). When memory for a block cannot be had, the dialog says so: Retry
// tries again, Ignore ends the reading with the entries read so far.
NodeList ReadNodelist(NodelistReader& reader);
// Gives back every entry and leaves the list empty.
void ReleaseNodelist(NodeList& list);

struct NumberConversion {
    int32_t value = 0;
    bool ok = false;
};
// Leading blanks, an optional sign, then decimal digits (up to 31 bits) or "$" and hexadecimal
// digits (up to 32 bits), up to the end of the text. Anything else fails with the value 0.
NumberConversion TextToNumber(std::string_view text);

}  // namespace quorvix
