// The network's nodelist: finding the newest QUORLIST.nnn in the current directory and reading its
// Zone, Host, Hub and node lines into a doubly linked list of fixed-size entries. Every file
// operation goes through the status protocol of the I/O error dialog.
#pragma once

#include <cstdint>
#include <string_view>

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

struct NodeEntry {
    NodeKind Kind = OrdinaryNode;
    uint16_t Zone = 0;
    uint16_t Net = 0;
    uint16_t Node = 0;
    LimitedText<50> SystemName;
    LimitedText<40> Location;
    LimitedText<35> Sysop;
    LimitedText<35> Phone;
    LimitedText<5> Speed;
    bool CrashMail = false;
    uint8_t ModemType = ModemTypical;
    bool ErrorCorrection = false;
    bool Compression = false;
    NodeEntry* Next = nullptr;
    NodeEntry* Previous = nullptr;
};

// The entries in the order of their lines; both ends are null when the list is empty.
struct NodeList {
    NodeEntry* Head = nullptr;
    NodeEntry* Tail = nullptr;
};

// The nodelist being read; LoadNodelist leaves it open and the browser closes it.
extern TextFile NodelistFile;
// The text of the field read last.
extern LimitedText<50> FieldText;

// Finds the newest nodelist, opens it and reads it. NodelistFile stays open.
NodeList LoadNodelist();
// The highest number among the names that match "QUORLIST.*"; 0 when none has a number.
uint16_t FindNewestNodelist();
// The number that a found name's extension stands for; 0 when it is no number.
uint16_t NodelistNumber(std::string_view fileName);
// "QUORLIST." and the number as three digits with leading zeros.
LimitedText<12> NodelistFileName(uint16_t number);

// Reads one field of NodelistFile into FieldText; true when a line end (or the end of the file)
// ended it.
bool ReadNodelistField();
// Reads NodelistFile, just opened, to its end, from a fresh reading state (no zone, no net).
NodeList ReadNodelist();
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
