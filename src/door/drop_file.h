// The drop file a board writes before it starts a door: who is calling, how to talk to them and for how
// long. Three formats are read into one struct: DOOR32.SYS (11 lines), DOOR.SYS (the 31- or 52-line
// form; the first 21 are read) and DORINFOn.DEF (13 lines, the first 12 read; n is the node). Lines end
// in CR LF or LF; blanks at the ends of lines, empty lines after the last one and a closing Ctrl-Z are
// ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvix {

enum class DropFileKind : uint8_t { Door32Sys, DoorSys, DorInfo };

// How the board connects the caller: the local console, a serial port, or a telnet socket whose handle
// the door inherits.
enum class CommType : uint8_t { Local, Serial, Telnet };

// What the caller's terminal shows: plain ASCII, or ANSI with colours and the code page 437 glyphs
// (Avatar, RIP and the other graphic modes all take ANSI as well).
enum class Emulation : uint8_t { Ascii, Ansi };

// A DOOR32.SYS handle of -1: the board hands on no socket, the caller is on standard input and output.
inline constexpr int NoHandle = -1;

inline constexpr int StandardColumns = 80;
inline constexpr int StandardRows = 25;

struct DropFile {
    DropFileKind kind = DropFileKind::Door32Sys;
    CommType commType = CommType::Local;
    // DOOR32.SYS: the inherited socket (telnet) or serial handle, NoHandle for -1. DOOR.SYS and
    // DORINFOn.DEF: the COM port number (0 local).
    int commHandle = 0;
    std::string realName;
    // The real name split for the application's two name fields: the last word is the last name. From
    // DORINFOn.DEF, the file's own two lines.
    std::string firstName;
    std::string lastName;
    // DOOR32.SYS and DORINFOn.DEF give minutes, DOOR.SYS seconds: all kept here as seconds.
    int32_t timeLeftSeconds = 0;
    Emulation emulation = Emulation::Ansi;
    // The caller's screen: 80 x 25 unless a BBSDEV.DRP beside the drop file gives its real size (DOOR.SYS's
    // page length, a paging setting of the caller's account, never makes it smaller).
    int columns = StandardColumns;
    int rows = StandardRows;
    bool sizeGiven = false;  // by a BBSDEV.DRP: the size stands, whatever the caller's client says
};

// The format the file's name says (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF with n digits or one letter for
// nodes from 10, A being 10; any letter case, the folder ignored); with `node` the n of DORINFOn.DEF.
// False for any other name.
bool DropFileKindFromName(std::string_view path, DropFileKind& kind, int& node);

// Parses a drop file's text. The kind comes from the name; a file of another name is told apart by its
// content. False with one line of error text (starting with the name) when the file makes no sense.
bool ParseDropFile(std::string_view path, std::string_view text, DropFile& drop, std::string& error);

// The screen size from a BBSDEV.DRP's text: lines "COLUMNS n" and "ROWS n" (any letter case, "=" or
// blanks between), or the first two numbers in the file as columns and rows. False when it gives no
// size of 1-999 x 1-999.
bool ParseDeviceFile(std::string_view text, int& columns, int& rows);

// Reads and parses the drop file at path, then the BBSDEV.DRP beside it if there is one (a BBSDEV.DRP
// that cannot be read or gives no size leaves 80 x 25). A file that cannot be read gives the host's
// reason in words.
bool ReadDropFile(const std::string& path, DropFile& drop, std::string& error);

}  // namespace quorvix
