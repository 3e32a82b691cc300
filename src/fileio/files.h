// Files in the current directory with the semantics the program was written for: names match without
// regard to letter case (an exact match first), text is read one character at a time with Ctrl-Z
// (26) at the end, lines are written with CR LF, and every operation gives a status code (0 success,
// the DOS codes 1-18, the file layer's own 100-106, the critical-error codes 150-162).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix {

enum class FileMode : uint8_t { Closed, Input, Output };

struct TextFile {
    std::string name;  // as bound by AssignFile
    int fd = -1;
    FileMode mode = FileMode::Closed;
    std::vector<uint8_t> buffer;  // read-ahead or pending output
    std::size_t bufferPos = 0;
    bool hostEnd = false;  // no more bytes to fetch from the host file
};

void AssignFile(TextFile& file, std::string_view name);
uint16_t OpenForReading(TextFile& file);
uint16_t CreateForWriting(TextFile& file);
// Delivers the next character; at the end of the file 26 with status 0. On a file not open for input
// it fails with 104 (103 when not open at all) and delivers 26.
uint16_t ReadChar(TextFile& file, uint8_t& character);
// True when no character is left or the next is 26; false on a file that is not open for input.
bool AtEndOfFile(TextFile& file);
// Writes the text and CR LF.
uint16_t WriteLine(TextFile& file, std::string_view text);
// Flushes what is pending to the disk and closes.
uint16_t CloseFile(TextFile& file);

// Directory search in the current directory by a DOS wildcard pattern ("*", "?") and attribute mask.
struct FindState {
    std::vector<std::string> names;  // the matches not yet delivered
    std::size_t next = 0;
};
// 0 with the first match in name; otherwise the DOS find status (2, 3, 18 ...).
uint16_t FindFirst(std::string_view pattern, uint8_t attributeMask, FindState& state, std::string& name);
// 0 with the next match in name; 18 when none is left.
uint16_t FindNext(FindState& state, std::string& name);

// The status code for a host errno, for the kind of operation that failed.
enum class FileOp : uint8_t { Open, Create, Read, Write, Close, Find };
uint16_t StatusFromErrno(int error, FileOp op);

// Fault injection for tests: the nth next call (1 = the very next) of the operation fails with the
// status without touching the host. Cleared by ClearFileFaults.
void InjectFileFault(FileOp op, int nth, uint16_t status);
void ClearFileFaults();

}  // namespace quorvix
