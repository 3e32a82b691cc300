/*
 * Turns a drop file on disk, and the screen size file beside it, into one filled DropFile.
 * ReadDropFile loads the text, ParseDropFile cuts it into trimmed lines, settles the format by
 * name or else by content, and hands a Reader to the parser for that format. The lines are views
 * into the loaded text, so the text has to outlive the Reader. Each format parser checks the line
 * count before it asks for a line, because Reader::Line does no check of its own. A failure of the
 * drop file itself comes back as false with one line of error text.
 */
#include "door/drop_file.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "console/letters.h"
#include "fileio/host_files.h"

namespace quorvix {

namespace {

// Far more than any drop file holds; a bigger file is something else given by mistake.
constexpr std::size_t LargestDropFile = 64 * 1024;
// Fits an int32_t, so ParseNumber's cast to int keeps the value.
constexpr uint32_t LargestNumber = 999999999;
constexpr int LargestScreenSide = 999;

bool IsBlank(char c) {
    // CR counts as a blank, which is how SplitLines, cutting at LF alone, also copes with CR LF
    // endings.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool StartsWithLetters(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::string_view BaseName(std::string_view path) {
    // Cuts off as many characters as FolderOf returns, so the name is clean only if that part
    // includes the separator.
    return path.substr(host::FolderOf(path).size());
}

// The file's lines, trimmed; the text ends at a Ctrl-Z, and empty lines after the last are dropped.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // Cutting here first keeps padding after the Ctrl-Z from turning into extra lines.
    const std::size_t ctrlZ = text.find('\x1a');
    if (ctrlZ != std::string_view::npos) text = text.substr(0, ctrlZ);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // With no LF left, end is npos and substr takes the whole rest, so a last line without a
        // line end still counts.
        lines.push_back(Trim(text.substr(0, end)));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

bool AllDigits(std::string_view text) {
    // all_of is true for an empty range, so empty text has to be turned away separately.
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDecimalDigit);
}

bool ParseNumber(std::string_view text, int& value) {
    const auto number = DecimalNumber(text, LargestNumber);
    // On failure value is left as it was.
    if (!number) return false;
    value = static_cast<int>(*number);
    return true;
}

// A value quoted in an error line: control characters shown as "?", long values cut.
std::string Quoted(std::string_view value) {
    constexpr std::size_t Longest = 24;
    std::string quoted = "\"";
    for (std::size_t i = 0; i < value.size() && i < Longest; ++i) {
        // Through unsigned char, bytes from 0x80 up do not turn negative and so are not taken for
        // control characters.
        const auto c = static_cast<unsigned char>(value[i]);
        quoted += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    if (value.size() > Longest) quoted += "...";
    return quoted + "\"";
}

// The lines of one drop file and where its errors go.
struct Reader {
    std::string_view path;
    std::string_view kindName;
    std::vector<std::string_view> lines;
    // A reference to the caller's string, which is why the const methods below can still write the
    // error.
    std::string& error;

    // Numbers count from 1, as in the error lines. There is no range check: HasLines must have
    // succeeded for at least this number.
    std::string_view Line(int number) const { return lines[static_cast<std::size_t>(number - 1)]; }

    // The result is false in every case, so a parser can report a problem and leave in one return
    // statement.
    bool Fail(int number, std::string_view field, std::string_view problem) const {
        error = std::string(path) + ": line " + std::to_string(number) + " (" + std::string(field) + ") is " +
                Quoted(Line(number)) + ", " + std::string(problem);
        return false;
    }

    bool HasLines(int count) const {
        if (lines.size() >= static_cast<std::size_t>(count)) return true;
        error = std::string(path) + ": ends after line " + std::to_string(lines.size()) + "; a " +
                std::string(kindName) + " drop file has at least " + std::to_string(count) + " lines";
        return false;
    }

    bool Count(int number, std::string_view field, int& value) const {
        const std::string_view text = Line(number);
        if (ParseNumber(text, value)) return true;
        // Only the wording depends on this test: "-5" is called a negative number, while "abc",
        // "-" and an empty line get the general message.
        if (!text.empty() && text[0] == '-' && AllDigits(text.substr(1))) {
            return Fail(number, field, "a negative number");
        }
        return Fail(number, field, "not a number of 0 or more");
    }
};

// "COM1:", "COM0" or a bare "1": the port number, 0 for the local console.
bool ParseComPort(std::string_view text, int& port) {
    // "COM1:" loses "COM", then the colon, and "1" is parsed as port 1; a bare "1" passes both
    // steps unchanged.
    if (StartsWithLetters(text, "COM")) text.remove_prefix(3);
    if (!text.empty() && text.back() == ':') text.remove_suffix(1);
    return ParseNumber(text, port);
}

bool ComPort(const Reader& reader, int number, DropFile& drop) {
    if (!ParseComPort(reader.Line(number), drop.commHandle)) {
        return reader.Fail(number, "comm port", "not COM0: to COMn: or a port number");
    }
    // The port number alone decides the type: 0 is the local console, any other port is serial.
    drop.commType = drop.commHandle == 0 ? CommType::Local : CommType::Serial;
    return true;
}

// A name as text for the screen and the application file: a control character (a CR would break the
// file's lines) counts as a blank.
std::string Printable(std::string_view text) {
    std::string printable;
    for (const char c : text) {
        // The unsigned value leaves bytes from 0x80 up, such as accented letters of code page 437,
        // as they are.
        const auto byte = static_cast<unsigned char>(c);
        printable += (byte < 0x20 || byte == 0x7F) ? ' ' : c;
    }
    return std::string(Trim(printable));
}

// Splits at the last blank: "Mary Ann Smith" gives "Mary Ann" and "Smith", while "Sysop" gives a
// first name and an empty last name. Searching for a space is enough, since Printable has already
// turned tabs into spaces and trimmed the ends.
void SplitName(std::string_view line, DropFile& drop) {
    drop.realName = Printable(line);
    // A view into drop.realName, which must not change until both parts are copied out.
    const std::string_view name = drop.realName;
    const std::size_t lastBlank = name.find_last_of(' ');
    if (lastBlank == std::string_view::npos) {
        drop.firstName = std::string(name);
        drop.lastName.clear();
        return;
    }
    drop.firstName = std::string(Trim(name.substr(0, lastBlank)));
    drop.lastName = std::string(name.substr(lastBlank + 1));
}

int32_t MinutesToSeconds(int minutes) {
    // Multiplied in 64 bits because the largest accepted number, 999999999 minutes, makes
    // 59999999940 seconds. That is capped at INT32_MAX; 90 minutes simply become 5400.
    const int64_t seconds = static_cast<int64_t>(minutes) * 60;
    return seconds > INT32_MAX ? INT32_MAX : static_cast<int32_t>(seconds);
}

bool ParseDoor32(const Reader& reader, DropFile& drop) {
    if (!reader.HasLines(11)) return false;
    int commType = 0;
    // One message covers both text that is no number and a number above 2, so the cast below meets
    // only values that CommType has.
    if (!ParseNumber(reader.Line(1), commType) || commType > 2) {
        return reader.Fail(1, "comm type", "not 0 (local), 1 (serial) or 2 (telnet)");
    }
    // Relies on the order of CommType's enumerators being the file's own numbering: 0 local, 1
    // serial, 2 telnet. Reordering the enum would change what a file means.
    drop.commType = static_cast<CommType>(commType);
    int minutes = 0;
    int emulation = 0;
    int node = 0;
    // Boards that run the door over standard I/O (ENiGMA½ always) still say telnet, with no handle.
    if (reader.Line(2) == "-1") {
        drop.commHandle = NoHandle;
    } else if (!reader.Count(2, "comm or socket handle", drop.commHandle)) {
        return false;
    }
    // The node number must be valid for the file to be accepted, but it is not kept in the
    // DropFile.
    if (!reader.Count(9, "time left in minutes", minutes) || !reader.Count(10, "emulation", emulation) ||
        !reader.Count(11, "node number", node)) {
        return false;
    }
    SplitName(reader.Line(6), drop);
    drop.timeLeftSeconds = MinutesToSeconds(minutes);
    // Any number other than 0 selects ANSI, so a graphic mode not listed here still gets colours.
    drop.emulation = emulation == 0 ? Emulation::Ascii : Emulation::Ansi;
    return true;
}

// GR (and RIP, whose terminals show ANSI too) take ANSI; NG, 7E (a 7-bit caller) and anything else the
// safe plain form.
Emulation GraphicsMode(std::string_view mode) {
    return SameIgnoringCase(mode, "GR") || SameIgnoringCase(mode, "RIP") ? Emulation::Ansi : Emulation::Ascii;
}

bool ParseDoorSys(const Reader& reader, DropFile& drop) {
    if (!reader.HasLines(21)) return false;
    int seconds = 0;
    int minutes = 0;
    int node = 0;
    int pageLength = 0;
    // Both time lines must hold a number, even though just one is used. Node number and page
    // length are checked as a sign that the file makes sense, and then dropped.
    if (!ComPort(reader, 1, drop) || !reader.Count(4, "node number", node) ||
        !reader.Count(18, "seconds left", seconds) || !reader.Count(19, "minutes left", minutes) ||
        !reader.Count(21, "page length", pageLength)) {
        return false;
    }
    SplitName(reader.Line(10), drop);
    // Seconds win when above 0. With 0 seconds and 30 minutes the caller gets 1800 seconds; with
    // both 0 there is no time left.
    drop.timeLeftSeconds = seconds > 0 ? seconds : MinutesToSeconds(minutes);  // some boards leave one 0
    drop.emulation = GraphicsMode(reader.Line(20));
    return true;
}

bool ParseDorInfo(const Reader& reader, DropFile& drop) {
    if (!reader.HasLines(12)) return false;
    int graphics = 0;
    int minutes = 0;
    if (!ComPort(reader, 4, drop) || !reader.Count(10, "graphics", graphics) ||
        !reader.Count(12, "minutes left", minutes)) {
        return false;
    }
    // The file has separate lines for the two names, so SplitName is not used and a last name of
    // several words stays whole.
    drop.firstName = Printable(reader.Line(7));
    drop.lastName = Printable(reader.Line(8));
    // The space goes in only between two non-empty parts, so a caller with one name gets no blank
    // at either end of realName.
    drop.realName = drop.firstName.empty() || drop.lastName.empty() ? drop.firstName + drop.lastName
                                                                    : drop.firstName + " " + drop.lastName;
    drop.emulation = graphics == 0 ? Emulation::Ascii : Emulation::Ansi;
    drop.timeLeftSeconds = MinutesToSeconds(minutes);
    return true;
}

// A file of another name: DOOR.SYS begins with its COM port, DOOR32.SYS with a comm type 0-2 and a
// handle, DORINFOn.DEF has its COM port on line 4.
bool KindFromContent(const std::vector<std::string_view>& lines, DropFileKind& kind) {
    // Serves only as a target for the parse calls; its value matters just for the comm type range
    // test. The caller must pass at least one line, since lines[0] is read unchecked.
    int number = 0;
    // The letters COM are required here, though ParseComPort also takes a bare number: a first
    // line of "2" has to stay open for the DOOR32.SYS test.
    if (StartsWithLetters(lines[0], "COM") && ParseComPort(lines[0], number)) {
        kind = DropFileKind::DoorSys;
    } else if (lines.size() >= 2 && ParseNumber(lines[0], number) && number <= 2 && AllDigits(lines[1])) {
        kind = DropFileKind::Door32Sys;
    } else if (lines.size() >= 4 && ParseComPort(lines[3], number)) {
        kind = DropFileKind::DorInfo;
    } else {
        return false;
    }
    return true;
}

std::string_view KindName(DropFileKind kind) {
    switch (kind) {
        case DropFileKind::Door32Sys:
            return "DOOR32.SYS";
        case DropFileKind::DoorSys:
            return "DOOR.SYS";
        case DropFileKind::DorInfo:
            break;
    }
    // Placed after the switch so that every path returns a value.
    return "DORINFOn.DEF";
}

// The whole of a small regular file, or the host's reason why not.
bool ReadSmallFile(const std::string& path, std::string& text, std::string& error) {
    host::FileHandle file = host::NoFile;
    host::Error hostError = 0;
    switch (host::OpenToRead(path, file, hostError)) {
        case host::Opened::File:
            break;
        case host::Opened::Folder:
            error = "cannot read " + path + ": it is a folder";
            return false;
        case host::Opened::NotAFile:
            error = "cannot read " + path + ": not a file";
            return false;
        case host::Opened::Failed:
            error = "cannot read " + path + ": " + host::ErrorText(hostError);
            return false;
    }
    text.clear();
    uint8_t buffer[4096];
    // The size is tested before each read, so the text exceeds the limit by at most one buffer. A
    // file of exactly 64 KiB gets one more read, which finds the end, and is accepted.
    while (text.size() <= LargestDropFile) {
        std::size_t count = 0;
        hostError = host::Read(file, buffer, sizeof buffer, count);
        if (hostError != 0) {
            error = "cannot read " + path + ": " + host::ErrorText(hostError);
            host::Close(file);
            return false;
        }
        if (count == 0) break;
        text.append(reinterpret_cast<const char*>(buffer), count);
    }
    // Reached both at the end of the file and when the limit is passed, so the handle is closed
    // before the size is judged.
    host::Close(file);
    if (text.size() > LargestDropFile) {
        error = path + ": larger than 64 KiB, not a drop file";
        return false;
    }
    return true;
}

// The file is optional: a failed read is dropped without a message, and columns and rows keep
// their values unless ParseDeviceFile succeeds.
void ReadDeviceFile(const std::string& dropPath, DropFile& drop) {
    const std::string devicePath = host::EntryName(std::string(host::FolderOf(dropPath)), "BBSDEV.DRP");
    std::string text;
    std::string ignored;
    if (!ReadSmallFile(devicePath, text, ignored)) return;
    drop.sizeGiven = ParseDeviceFile(text, drop.columns, drop.rows);
}

}  // namespace

bool DropFileKindFromName(std::string_view path, DropFileKind& kind, int& node) {
    const std::string_view name = BaseName(path);
    if (SameIgnoringCase(name, "DOOR32.SYS")) {
        kind = DropFileKind::Door32Sys;
        return true;
    }
    if (SameIgnoringCase(name, "DOOR.SYS")) {
        kind = DropFileKind::DoorSys;
        return true;
    }
    constexpr std::string_view Head = "DORINFO";
    constexpr std::string_view Tail = ".DEF";
    // The name must be longer than head and tail together (11 characters), so "DORINFO.DEF" is
    // refused and digits[0] below exists.
    if (name.size() <= Head.size() + Tail.size() || !StartsWithLetters(name, Head) ||
        !SameIgnoringCase(name.substr(name.size() - Tail.size()), Tail)) {
        return false;
    }
    const std::string_view digits = name.substr(Head.size(), name.size() - Head.size() - Tail.size());
    const char letter = UpperCase(digits[0]);
    if (digits.size() == 1 && letter >= 'A' && letter <= 'Z') {
        // A gives 10, B gives 11 and Z gives 35. A digit falls through to the number branch, where
        // up to three are taken: DORINFO12.DEF is node 12.
        node = 10 + (letter - 'A');
    } else if (digits.size() > 3 || !ParseNumber(digits, node)) {
        return false;
    }
    kind = DropFileKind::DorInfo;
    return true;
}

bool ParseDropFile(std::string_view path, std::string_view text, DropFile& drop, std::string& error) {
    // Clears what an earlier call left. After a failure further down, drop may be partly filled
    // and should not be used.
    drop = DropFile{};
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.empty()) {
        error = std::string(path) + ": the file is empty";
        return false;
    }
    int node = 0;
    // The name decides first, and the content is looked at only when the name says nothing. The
    // node from the name is not passed on.
    if (!DropFileKindFromName(path, drop.kind, node) && !KindFromContent(lines, drop.kind)) {
        error = std::string(path) + ": neither its name nor its first lines are those of a DOOR32.SYS, " +
                "DOOR.SYS or DORINFO1.DEF drop file";
        return false;
    }
    const Reader reader{path, KindName(drop.kind), lines, error};
    switch (drop.kind) {
        case DropFileKind::Door32Sys:
            return ParseDoor32(reader, drop);
        case DropFileKind::DoorSys:
            return ParseDoorSys(reader, drop);
        case DropFileKind::DorInfo:
            break;
    }
    return ParseDorInfo(reader, drop);
}

bool ParseDeviceFile(std::string_view text, int& columns, int& rows) {
    // -1 marks a size not given; it fails the range test below, so one keyword without the other
    // yields no size.
    int keyed[2] = {-1, -1};  // COLUMNS, ROWS
    std::vector<int> bare;
    // Points at the keyword's slot while its number is awaited. Only the very next word can fill
    // it: in "COLUMNS wide 132" the word "wide" clears it, and 132 counts as a bare number.
    int* pending = nullptr;
    std::size_t at = 0;
    while (at < text.size()) {
        // "=" separates words just as blanks do, so "COLUMNS=132" and "COLUMNS = 132" read alike.
        const std::size_t start = text.find_first_not_of(" \t\r\n=", at);
        if (start == std::string_view::npos) break;
        const std::size_t end = text.find_first_of(" \t\r\n=", start);
        // For the last word end is npos; the length is then huge and substr cuts it at the end of
        // the text.
        const std::string_view word = text.substr(start, end - start);
        at = end == std::string_view::npos ? text.size() : end;
        int value = 0;
        if (SameIgnoringCase(word, "COLUMNS")) {
            pending = &keyed[0];
        } else if (SameIgnoringCase(word, "ROWS")) {
            pending = &keyed[1];
        } else if (ParseNumber(word, value)) {
            if (pending != nullptr) {
                *pending = value;
            } else {
                bare.push_back(value);
            }
            pending = nullptr;
        } else {
            pending = nullptr;
        }
    }
    int found[2] = {keyed[0], keyed[1]};
    // Bare numbers count only when neither keyword got a value, so "80 25" gives 80 x 25, but
    // "ROWS 50 132" gives nothing.
    if (found[0] < 0 && found[1] < 0 && bare.size() >= 2) {
        found[0] = bare[0];
        found[1] = bare[1];
    }
    for (int side : found) {
        if (side < 1 || side > LargestScreenSide) return false;
    }
    // Written only after both sides have passed, so a failed call leaves the caller's size
    // untouched.
    columns = found[0];
    rows = found[1];
    return true;
}

bool ReadDropFile(const std::string& path, DropFile& drop, std::string& error) {
    std::string text;
    if (!ReadSmallFile(path, text, error) || !ParseDropFile(path, text, drop, error)) return false;
    // Must come after ParseDropFile, which resets drop and would wipe out the size read here.
    ReadDeviceFile(path, drop);
    return true;
}

}  // namespace quorvix
