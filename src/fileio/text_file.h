// Text files in the current directory with the semantics the program was written for: text is read one
// character at a time with Ctrl-Z (26) at the end, lines are written with CR LF, a file written takes
// its old entry's place only once it is whole, and every operation gives a status code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/file_faults.h"
#include "fileio/file_status.h"

namespace quorvix {

// The end mark of a DOS text file: a read at the end of a file delivers it too.
inline constexpr uint8_t CtrlZ = 26;

enum class FileMode : uint8_t { Closed, Input, Output };

struct TextFile {
    TextFile() = default;
    TextFile(const TextFile&) = delete;  // the read cursor points into this file's own buffer
    TextFile& operator=(const TextFile&) = delete;
    // A file still open when it goes (a close that failed and was ignored) gives its handle back;
    // what it had pending is lost, as the ignored failure said.
    ~TextFile();

    std::string name;  // as bound by AssignFile
    bool assigned = false;
    std::intptr_t handle = -1;  // the host file: a descriptor, or a Windows HANDLE's value
    FileMode mode = FileMode::Closed;
    // Output goes to a new file of our own (newName) beside the entry it replaces (hostName); the
    // close puts it in that entry's place. newName is empty once it has been put there.
    std::string hostName;
    std::string newName;
    // Set before the create: the close puts the new file under hostName only where no entry has that
    // name, in one step, so that two runs writing in one folder never replace each other's;
    // where one has it, the close fails with StatusFileExists and can be repeated with another hostName.
    bool keepsExisting = false;
    std::vector<uint8_t> buffer;  // read-ahead, pending output, or all the bytes of an open over memory
    // The characters of the read-ahead not yet delivered; both null when there are none.
    const uint8_t* readNext = nullptr;
    const uint8_t* readEnd = nullptr;
    bool hostEnd = false;  // no more bytes to fetch from the host file (or from memory)
};

// Binds a name to the file. The name is one entry of the current directory: a name that IsPlainName
// refuses (a "/", "\\" or NUL, on Windows a ":"; "." or "..") is refused by the open and the create
// with 3 (path not found).
void AssignFile(TextFile& file, std::string_view name);
// An exact match of the name wins; otherwise the entry that matches it without regard to letter
// case. A directory in the file's place fails with 5; a file never assigned a name with 102. A file
// still open is closed first.
uint16_t OpenForReading(TextFile& file);
// Creates a new file of our own in the current directory (never through a link) whose close puts it
// in the place of the entry that matches the name as OpenForReading finds it, or of the name as
// given: until then the old entry stays as it was. A directory or a device in that place is refused
// with 5, and so is a file that may not be written (unless the file keeps existing entries).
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
// Delivers the next bytes of a file open for reading as stored, Ctrl-Z included, into to: those waiting
// in the read-ahead first, else at most size straight from the host file, so that a large text is read
// without a copy; count 0 at the end of the file. A read from the host takes the break key and the
// ending signals as a fetch does. On a file not open for input it fails with 104; a failed read
// delivers nothing.
uint16_t ReadInto(TextFile& file, uint8_t* to, std::size_t size, std::size_t& count);
// True when no character is left or the next is 26; false on a file that is not open for input.
bool AtEndOfFile(TextFile& file);
// The size of the host file open for input (of the bytes of one open over memory); 0 when it cannot be
// told.
uint64_t FileSize(const TextFile& file);
// Writes the text and CR LF (105 when the file is not open for output). Output is buffered; a failed
// write-out reports at the write or the close that made it, and leaves none of this line pending, so
// repeating the call after a failure never writes the line twice.
uint16_t WriteLine(TextFile& file, std::string_view text);
// Writes out what is pending, makes it durable and closes; 103 when the file is not open.
// When the pending output cannot be written the file stays open with it, so the close can be repeated.
// A file created for output then takes the place of its old entry (107 when it cannot; one that keeps
// existing entries takes a free name or fails with 80), and the directory is made durable; a repeated
// close goes on from the step that failed.
uint16_t CloseFile(TextFile& file);

}  // namespace quorvix
