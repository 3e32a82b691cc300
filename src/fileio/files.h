// Files in the current directory with the semantics the program was written for: names match without
// regard to letter case (an exact match first), text is read one character at a time with Ctrl-Z
// (26) at the end, lines are written with CR LF, and every operation gives a status code (0 success,
// the DOS codes 1-18, the file layer's own 100 and up, the critical-error codes 150-162).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix {

// Every status a file operation or a directory search can give, and that the I/O error dialog names.
enum StatusCode : uint16_t {
    StatusSuccess = 0,
    StatusInvalidFunction = 1,
    StatusFileNotFound = 2,
    StatusPathNotFound = 3,
    StatusTooManyOpenFiles = 4,
    StatusAccessDenied = 5,
    StatusInvalidHandle = 6,
    StatusNotEnoughMemory = 8,
    StatusInvalidEnvironment = 10,
    StatusInvalidFormat = 11,
    StatusInvalidAccessCode = 12,
    StatusInvalidDrive = 15,
    StatusCannotRemoveDirectory = 16,
    StatusNotSameDevice = 17,
    StatusNoMoreFiles = 18,
    StatusReadPastEnd = 100,
    StatusDiskFull = 101,
    StatusNotAssigned = 102,
    StatusNotOpen = 103,
    StatusNotOpenForInput = 104,
    StatusNotOpenForOutput = 105,
    StatusBadNumericFormat = 106,
    StatusCannotReplace = 107,   // the new file was written but could not take the old one's place
    StatusFileTooLarge = 108,    // more than a reader can hold
    StatusArchiveDamaged = 109,  // an archive that cannot be read, or holds no nodelist
    StatusDiffDoesNotFit = 110,  // a nodelist difference made for another list, or cut short
    StatusDiffWrongCrc = 111,    // a nodelist difference whose result fails its check value
    StatusTooLarge = 112,        // a nodelist, difference or archive bigger than any list can sensibly be
    StatusWriteProtected = 150,
    StatusUnknownUnit = 151,
    StatusDriveNotReady = 152,
    StatusUnknownCommand = 153,
    StatusCrcError = 154,
    StatusBadRequestLength = 155,
    StatusSeekError = 156,
    StatusUnknownMediaType = 157,
    StatusSectorNotFound = 158,
    StatusOutOfPaper = 159,
    StatusWriteFault = 160,
    StatusReadFault = 161,
    StatusGeneralFailure = 162,
};

// The end mark of a DOS text file: a read at the end of a file delivers it too.
inline constexpr uint8_t CtrlZ = 26;

enum class FileMode : uint8_t { Closed, Input, Output };

struct TextFile {
    TextFile() = default;
    TextFile(const TextFile&) = delete;  // the read cursor points into this file's own buffer
    TextFile& operator=(const TextFile&) = delete;
    // A file still open when it goes (a close that failed and was ignored) gives its descriptor back;
    // what it had pending is lost, as the ignored failure said.
    ~TextFile();

    std::string name;  // as bound by AssignFile
    bool assigned = false;
    int fd = -1;
    FileMode mode = FileMode::Closed;
    // Output goes to a new file of our own (newName) beside the entry it replaces (hostName); the
    // close puts it in that entry's place. newName is empty once it has been put there.
    std::string hostName;
    std::string newName;
    std::vector<uint8_t> buffer;  // read-ahead, pending output, or all the bytes of an open over memory
    // The characters of the read-ahead not yet delivered; both null when there are none.
    const uint8_t* readNext = nullptr;
    const uint8_t* readEnd = nullptr;
    bool hostEnd = false;  // no more bytes to fetch from the host file (or from memory)
};

// Binds a name to the file. The name is one entry of the current directory: a name holding "/", "\\"
// or a NUL, and "." or "..", are refused by the open and the create with 3 (path not found).
void AssignFile(TextFile& file, std::string_view name);
// An exact match of the name wins; otherwise the entry that matches it without regard to letter
// case. A directory in the file's place fails with 5; a file never assigned a name with 102. A file
// still open is closed first.
uint16_t OpenForReading(TextFile& file);
// Creates a new file of our own in the current directory (never through a link) whose close puts it
// in the place of the entry that matches the name as OpenForReading finds it, or of the name as
// given: until then the old entry stays as it was. A directory or a device in that place is refused
// with 5, and so is a file that may not be written.
uint16_t CreateForWriting(TextFile& file);
// Opens the file for reading over bytes in memory in place of a host file: the reads, the run reads
// and the end test see them as they would the file's, and the close gives them back.
void OpenFromMemory(TextFile& file, std::vector<uint8_t> bytes);
// Reads what is left of a file open for reading into bytes as stored, Ctrl-Z included (for archives,
// which are no text); more than limit bytes fail with 108. A failure keeps none of the bytes.
uint16_t ReadWholeFile(TextFile& file, std::size_t limit, std::vector<uint8_t>& bytes);
// Delivers the next character; at the end of the file, or at a stored 26 (which is not passed), 26
// with status 0. On a file not open for input it fails with 104 and delivers 26.
uint16_t ReadCharSlowly(TextFile& file, uint8_t& character);
// True while a test has a fault waiting (InjectFileFault).
extern bool FileFaultsWaiting;
// Inline for its common case, a character waiting in the read-ahead, since readers call it for
// every character of a file.
inline uint16_t ReadChar(TextFile& file, uint8_t& character) {
    if (file.readNext != file.readEnd && !FileFaultsWaiting) {
        character = *file.readNext;
        if (character != CtrlZ) ++file.readNext;
        return StatusSuccess;
    }
    return ReadCharSlowly(file, character);
}
// Delivers every character of the read-ahead from the next one up to a stored 26 (not included),
// fetching more first when none is waiting: an empty run at the end of the file or at a stored 26.
// On a file not open for input it fails with 104 and an empty run; a failed fetch leaves the run empty.
uint16_t ReadRun(TextFile& file, const uint8_t*& begin, const uint8_t*& end);
// True when no character is left or the next is 26; false on a file that is not open for input.
bool AtEndOfFile(TextFile& file);
// The size of the host file open for input (of the bytes of one open over memory); 0 when it cannot be
// told.
uint64_t FileSize(const TextFile& file);
// Writes the text and CR LF (105 when the file is not open for output). Output is buffered; a failed
// write-out reports at the write or the close that made it, and leaves none of this line pending, so
// repeating the call after a failure never writes the line twice.
uint16_t WriteLine(TextFile& file, std::string_view text);
// Writes out what is pending, makes it durable (fsync) and closes; 103 when the file is not open.
// When the pending output cannot be written the file stays open with it, so the close can be repeated.
// A file created for output then takes the place of its old entry (107 when it cannot), and the
// directory is made durable; a repeated close goes on from the step that failed.
uint16_t CloseFile(TextFile& file);

// Directory search in the current directory by a DOS wildcard pattern ("*", "?") and attribute mask.
struct FindState {
    std::vector<std::string> names;  // the matches not yet delivered
    std::size_t next = 0;
};
// Every entry of the current directory but "." and ".." whose name matches the pattern without regard
// to letter case ("*" any run of characters, "?" one) takes part, in name order; directories (0x10)
// and hidden entries (0x02, a leading ".") only when the mask holds their bit, entries that are
// neither files nor directories only with the system bit (0x04).
// 0 with the first match in name; 2 when nothing matches; 3 for a pattern holding a path; otherwise
// the status of the failed directory read.
uint16_t FindFirst(std::string_view pattern, uint8_t attributeMask, FindState& state, std::string& name);
// 0 with the next match in name; 18 when none is left.
uint16_t FindNext(FindState& state, std::string& name);
// The year (in local time) of the last change of the entry that matches the name as OpenForReading
// finds it; the status of the look-up.
uint16_t ModificationYear(std::string_view name, int& year);
// True when the name matches the DOS wildcard pattern without regard to letter case.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// The status code for a host errno, for the kind of operation that failed.
enum class FileOp : uint8_t { Open, Create, Read, Write, Close, Find };
uint16_t StatusFromErrno(int error, FileOp op);

// Fault injection for tests: the nth next call (1 = the very next) of the operation fails with the
// status without touching the host: a failed read delivers 26 and stays where it was, a failed close
// leaves the file open, a failed find next does not step on. Cleared by ClearFileFaults.
void InjectFileFault(FileOp op, int nth, uint16_t status);
void ClearFileFaults();

}  // namespace quorvix
