// The host's files behind one set of calls, each platform's in its own file (host_files_posix.cpp,
// host_files_win32.cpp): the file layer's DOS semantics and the door's files are built on these alone.
// Names are kept as UTF-8 (POSIX: the bytes as they are); every call that can fail gives the host's own
// error, errno or GetLastError(), 0 for none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix::host {

// An open host file: a descriptor, or a HANDLE's value; NoFile when none.
using FileHandle = std::intptr_t;
inline constexpr FileHandle NoFile = -1;

using Error = int;

// One host error and the DOS status it stands for: when reading (open, read, find) and when writing
// (create, write, close).
struct ErrorStatus {
    Error error;
    uint16_t reading;
    uint16_t writing;
};
std::span<const ErrorStatus> ErrorTable();
// The host's reason for the error, in words.
std::string ErrorText(Error error);
// True for the error of a new file whose name is taken.
bool IsNameTaken(Error error);

// The characters that end a path's folder: "/", and on Windows also "\" and a drive's ":".
extern const std::string_view PathSeparators;
// The folder part of a path up to and including its last separator; empty for a bare name.
std::string_view FolderOf(std::string_view path);

// The names in the folder (a FolderOf prefix; empty for the current directory), unsorted, "." and ".."
// left out.
Error ListNames(const std::string& folder, std::vector<std::string>& names);
// The entry of the folder that the name means: the name itself when the host has an entry of exactly
// that spelling, else the first in name order that matches it without regard to letter case, else the
// name as given; with the folder in front. Windows matches names without case itself, so there the
// entry's own spelling comes without a listing.
std::string EntryName(const std::string& folder, const std::string& name);
// True when the host itself settles which entry the path means, with that entry's path in stored (the
// path as given when there is none or it cannot be told); false when it has no entry of exactly this
// spelling and leaves the search without regard to case to EntryName.
bool SettlesName(const std::string& path, std::string& stored);

// Appends one character of a name made from text, as the host's users see names: on POSIX in the
// locale's encoding (the bytes their tools show as that character), on Windows in UTF-8 (which the
// calls here take). False, with nothing appended, for a character that encoding lacks.
bool AppendNameCharacter(char32_t character, std::string& name);

#ifdef _WIN32
// Windows' own UTF-16 text as the program keeps it; a lone surrogate, which is no character, becomes
// U+FFFD.
std::string Utf8(const wchar_t* wide);
#endif

// The DOS attributes of the entry (read-only 0x01, hidden 0x02, system 0x04, directory 0x10); on POSIX
// whatever is neither a file nor a directory counts as system. 0 when it cannot be told.
uint8_t Attributes(const std::string& name);

// What stands in a name's place, a link (a reparse point) not followed.
enum class EntryKind : uint8_t { Missing, File, Link, Other };
// The kind, and for a file whether this process may write it (writeError 0) or why not.
Error LookAt(const std::string& name, EntryKind& kind, Error& writeError);
// True for a file that is neither a link nor anything but a file.
bool IsPlainFile(const std::string& name);
Error ModificationTime(const std::string& name, std::time_t& time);
bool LocalTime(std::time_t time, std::tm& local);

// Opens the file at path for reading without ever waiting (a pipe without a partner would block the
// open); only a file will do, since a device could be endless.
enum class Opened : uint8_t { File, Folder, NotAFile, Failed };
Opened OpenToRead(const std::string& path, FileHandle& file, Error& error);
// Creates a file of that name in the current directory where no entry has it, never through a link.
Error CreateNew(const std::string& name, FileHandle& file);
// A count of 0 at the end of the file.
Error Read(FileHandle file, uint8_t* bytes, std::size_t size, std::size_t& count);
// Writes some of the bytes, at least one unless it fails.
Error Write(FileHandle file, const uint8_t* bytes, std::size_t size, std::size_t& written);
// Makes what was written durable; a file that cannot be made durable at all is no error.
Error Sync(FileHandle file);
Error Close(FileHandle file);
// 0 when it cannot be told.
uint64_t Size(FileHandle file);
void Remove(const std::string& name);

// Puts the closed new file in the place of name, whatever entry had it (a link there is replaced, not
// followed); an old file keeps its attributes and permissions where the host can carry them over.
Error Replace(const std::string& newName, const std::string& name);
// Gives the closed new file the name only where no entry has it, in one step; the new name goes.
Error AddName(const std::string& newName, const std::string& name);
// Makes the current directory's entries durable (where a rename is not durable by itself).
Error SyncFolder();

// Appends the record to the file at path in one write, creating it when missing; only a file is
// written, never through a link nor to a device or pipe that would block.
Error AppendOnce(const std::string& path, std::string_view record);

uint32_t ProcessId();
// The largest number a process can have.
extern const uint32_t LargestProcessId;
// True only when no process of that number lives.
bool ProcessGone(uint32_t id);

// Whether the process's address space is limited (RLIMIT_AS): then threads' stacks and memory arenas,
// which take address space whether used or not, come out of the room the data needs.
bool AddressSpaceLimited();

// Has the host give the memory its pages now, ready to be written: a read into them then meets no page
// faults. Only the whole pages inside it are made ready, and what they hold stays. False where the host
// cannot (Windows has no such call), and then it is no use to try again.
bool ReadyForWriting(uint8_t* bytes, std::size_t size);

}  // namespace quorvix::host
