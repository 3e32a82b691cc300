#include "fileio/text_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "console/console.h"
#include "console/letters.h"
#include "console/memory_reserve.h"
#include "fileio/dos_names.h"

namespace quorvix {

namespace {

constexpr std::size_t ChunkSize = 64 * 1024;

// The files created for output that have not yet taken their entry's place. The run can end while one
// is being written (Abort in the I/O dialog, the break key, an ending signal), and std::exit does not
// unwind to their owners, so the new files go at exit.
std::vector<TextFile*> unfinishedOutput;

void RemoveUnfinishedOutput() {
    for (const TextFile* file : unfinishedOutput) {
        if (!file->newName.empty()) unlink(file->newName.c_str());
    }
    unfinishedOutput.clear();
}

void WatchUnfinishedOutput(TextFile& file) {
    static const bool removedAtExit = std::atexit(RemoveUnfinishedOutput) == 0;
    static_cast<void>(removedAtExit);
    unfinishedOutput.push_back(&file);
}

// Forgets the host file; answers its descriptor, which the caller closes.
int Release(TextFile& file) {
    const int fd = file.fd;
    file.fd = -1;
    file.mode = FileMode::Closed;
    file.buffer.clear();
    file.readNext = file.readEnd = nullptr;
    file.hostEnd = false;
    file.hostName.clear();
    file.newName.clear();
    std::erase(unfinishedOutput, &file);
    return fd;
}

// Gives up a file whose close failed: its descriptor is given back, and a new file that never took
// its old entry's place goes, so that no half-written file stays behind.
void Abandon(TextFile& file) {
    if (!file.newName.empty()) unlink(file.newName.c_str());
    const int fd = Release(file);
    if (fd >= 0) close(fd);
}

// A file opened over memory delivers its bytes a chunk at a time too, so that a long load from memory
// takes the break key as often as one from a file.
void NextMemoryChunk(TextFile& file) {
    const uint8_t* end = file.buffer.data() + file.buffer.size();
    const uint8_t* from = file.readEnd == nullptr ? file.buffer.data() : file.readEnd;
    file.readNext = from;
    file.readEnd = from + std::min(ChunkSize, static_cast<std::size_t>(end - from));
    if (from == end) file.hostEnd = true;
}

// Fetches the next chunk when the read-ahead is used up; the status of the host read. A long load is
// made of many fetches, so the break key and the ending signals are taken here.
uint16_t FillBuffer(TextFile& file) {
    if (file.readNext != file.readEnd || file.hostEnd) return StatusSuccess;
    CheckInterruptions();
    if (file.fd < 0) {
        NextMemoryChunk(file);
        return StatusSuccess;
    }
    file.buffer.resize(ChunkSize);
    file.readNext = file.readEnd = nullptr;
    ssize_t count;
    do {
        count = read(file.fd, file.buffer.data(), ChunkSize);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        file.buffer.clear();
        return StatusFromErrno(errno, FileOp::Read);
    }
    file.buffer.resize(static_cast<std::size_t>(count));
    file.readNext = file.buffer.data();
    file.readEnd = file.readNext + count;
    if (count == 0) file.hostEnd = true;
    return StatusSuccess;
}

// Writes out the pending output; what could not be written stays pending.
uint16_t Flush(TextFile& file) {
    std::size_t written = 0;
    uint16_t status = StatusSuccess;
    while (written < file.buffer.size()) {
        const ssize_t count = write(file.fd, file.buffer.data() + written, file.buffer.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            status = StatusFromErrno(errno, FileOp::Write);
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    file.buffer.erase(file.buffer.begin(), file.buffer.begin() + static_cast<std::ptrdiff_t>(written));
    return status;
}

uint16_t SyncHost(int fd) {
    int synced;
    do {
        synced = fsync(fd);
    } while (synced != 0 && errno == EINTR);
    // EINVAL: the file cannot be synchronised at all, so nothing is lost by that.
    return synced != 0 && errno != EINVAL ? StatusFromErrno(errno, FileOp::Close) : uint16_t{StatusSuccess};
}

// Makes the entries of the current directory durable: the renamed file's new name among them.
uint16_t SyncDirectory() {
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return StatusFromErrno(errno, FileOp::Close);
    const uint16_t status = SyncHost(fd);
    close(fd);
    return status;
}

// The close of a file created for output, step by step; a step that fails keeps what the next
// attempt needs, so that a repeated close goes on from there: the pending output and the open file,
// then the new file not yet in its place, then the directory.
uint16_t CloseOutput(TextFile& file) {
    if (file.fd >= 0) {
        if (const uint16_t status = Flush(file)) return status;
        if (const uint16_t status = SyncHost(file.fd)) return status;
        const int fd = file.fd;
        file.fd = -1;
        if (close(fd) != 0 && errno != EINTR) return StatusFromErrno(errno, FileOp::Close);
    }
    if (!file.newName.empty()) {
        if (file.keepsExisting) {
            if (link(file.newName.c_str(), file.hostName.c_str()) != 0)
                return errno == EEXIST ? StatusFileExists : StatusCannotReplace;
            unlink(file.newName.c_str());  // left behind, it is swept once this run is gone
        } else if (rename(file.newName.c_str(), file.hostName.c_str()) != 0) {
            return StatusCannotReplace;
        }
        file.newName.clear();
    }
    if (const uint16_t status = SyncDirectory()) return status;
    Release(file);
    return StatusSuccess;
}

// Writes out what is pending, makes it durable and closes.
uint16_t CloseHost(TextFile& file) {
    if (file.mode == FileMode::Closed) return StatusNotOpen;
    if (file.mode == FileMode::Output) return CloseOutput(file);
    // A file opened over memory has no descriptor to give back.
    const int fd = Release(file);
    if (fd >= 0 && close(fd) != 0 && errno != EINTR) return StatusFromErrno(errno, FileOp::Close);
    return StatusSuccess;
}

}  // namespace

TextFile::~TextFile() {
    if (mode != FileMode::Closed) Abandon(*this);
}

namespace {

// Opens a host file for reading without ever waiting (a pipe without a partner would block the open)
// and refuses a directory in the file's place; only a regular file will do, since a device could be
// endless. The descriptor, or minus the errno.
int OpenHostFile(const std::string& hostName) {
    const int fd = open(hostName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -errno;
    struct stat info;
    int error = fstat(fd, &info) != 0 ? errno : 0;
    if (error == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
    if (error == 0 && !S_ISREG(info.st_mode)) error = EACCES;
    if (error == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;
    if (error != 0) {
        close(fd);
        return -error;
    }
    return fd;
}

// Refuses what cannot name a file in the current directory and closes a file still open.
uint16_t PrepareOpen(TextFile& file) {
    if (!file.assigned) return StatusNotAssigned;
    if (!IsPlainName(file.name)) return StatusPathNotFound;
    if (file.mode != FileMode::Closed && CloseHost(file) != StatusSuccess) Abandon(file);
    return StatusSuccess;
}

// Only a file that may be written, or a link (which is replaced, not followed), may be replaced; a
// name not yet taken is free.
uint16_t CheckReplaceable(const std::string& hostName) {
    struct stat info;
    if (lstat(hostName.c_str(), &info) != 0) {
        return errno == ENOENT ? uint16_t{StatusSuccess} : StatusFromErrno(errno, FileOp::Create);
    }
    if (S_ISLNK(info.st_mode)) return StatusSuccess;
    if (!S_ISREG(info.st_mode)) return StatusAccessDenied;
    if (faccessat(AT_FDCWD, hostName.c_str(), W_OK, AT_EACCESS) != 0) {
        return StatusFromErrno(errno, FileOp::Create);
    }
    return StatusSuccess;
}

constexpr int NewFileAttempts = 100;
constexpr std::string_view NewFilePrefix = ".quorvix-";
constexpr std::string_view NewFileSuffix = ".new";

std::string NewFileName(long pid, int attempt) {
    return std::string(NewFilePrefix) + std::to_string(pid) + "-" + std::to_string(attempt) +
           std::string(NewFileSuffix);
}

// The number that decimal digits without a leading zero write, as CreateNewFile writes it.
std::optional<uint32_t> NameNumber(std::string_view digits, uint32_t largest) {
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    return DecimalNumber(digits, largest);
}

// The process whose new file the name is, when it is exactly a name that CreateNewFile gives.
bool NewFileOwner(std::string_view name, pid_t& owner) {
    if (!name.starts_with(NewFilePrefix) || !name.ends_with(NewFileSuffix)) return false;
    name = name.substr(NewFilePrefix.size(), name.size() - NewFilePrefix.size() - NewFileSuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return false;
    const auto pid = NameNumber(name.substr(0, dash), std::numeric_limits<pid_t>::max());
    const auto attempt = NameNumber(name.substr(dash + 1), NewFileAttempts - 1);
    if (!pid || *pid == 0 || !attempt) return false;
    owner = static_cast<pid_t>(*pid);
    return true;
}

// Removes the new files that runs now gone left in the current directory: a run ended by SIGKILL
// cannot remove its own. Only regular files of exactly our names go, and only when no process of that
// number lives; unlink never follows a link. Nothing here is the user's operation, so a failure to
// sweep is no error to report.
void SweepStaleNewFiles() {
    std::vector<std::string> names;
    if (ListDirectory(names) != StatusSuccess) return;
    for (const std::string& name : names) {
        pid_t owner = 0;
        if (!NewFileOwner(name, owner) || owner == getpid()) continue;
        if (kill(owner, 0) == 0 || errno != ESRCH) continue;
        struct stat info;
        if (lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(name.c_str());
    }
}

// Creates a file of our own beside the one it is to replace, under a name no other entry has: it
// can be neither a link nor an old file, so nothing is ever written through.
uint16_t CreateNewFile(TextFile& file) {
    SweepStaleNewFiles();
    for (int attempt = 0; attempt < NewFileAttempts; ++attempt) {
        std::string newName = NewFileName(getpid(), attempt);
        const int fd = open(newName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return StatusFromErrno(errno, FileOp::Create);
        file.fd = fd;
        file.newName = std::move(newName);
        return StatusSuccess;
    }
    return StatusFromErrno(EEXIST, FileOp::Create);
}

}  // namespace

void AssignFile(TextFile& file, std::string_view name) {
    file.name = std::string(name);
    file.assigned = true;
}

uint16_t OpenForReading(TextFile& file) {
    if (const uint16_t status = InjectedFault(FileOp::Open)) return status;
    if (const uint16_t status = PrepareOpen(file)) return status;
    const std::string hostName = HostName(file.name);
    const int fd = OpenHostFile(hostName);
    if (fd < 0) return StatusFromErrno(-fd, FileOp::Open);
    file.fd = fd;
    file.mode = FileMode::Input;
    return StatusSuccess;
}

uint16_t CreateForWriting(TextFile& file) {
    if (const uint16_t status = InjectedFault(FileOp::Create)) return status;
    if (const uint16_t status = PrepareOpen(file)) return status;
    std::string hostName = HostName(file.name);
    if (!file.keepsExisting) {
        if (const uint16_t status = CheckReplaceable(hostName)) return status;
    }
    if (const uint16_t status = CreateNewFile(file)) return status;
    file.hostName = std::move(hostName);
    file.mode = FileMode::Output;
    WatchUnfinishedOutput(file);
    return StatusSuccess;
}

void OpenFromMemory(TextFile& file, std::vector<uint8_t> bytes) {
    if (file.mode != FileMode::Closed && CloseHost(file) != StatusSuccess) Abandon(file);
    file.buffer = std::move(bytes);
    file.readNext = file.readEnd = nullptr;
    file.hostEnd = false;
    file.mode = FileMode::Input;
}

uint16_t ReadWholeFile(TextFile& file, std::size_t limit, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (const uint16_t status = InjectedFault(FileOp::Read)) return status;
    if (file.mode != FileMode::Input) return StatusNotOpenForInput;
    // Room for the whole file at once, so that the bytes never take twice what they hold.
    if (!RoomFor(bytes, static_cast<std::size_t>(std::min<uint64_t>(FileSize(file), limit)))) {
        return StatusNotEnoughMemory;
    }
    for (;;) {
        if (const uint16_t status = FillBuffer(file)) {
            bytes.clear();
            return status;
        }
        if (file.readNext == file.readEnd) return StatusSuccess;
        const std::size_t size = bytes.size() + static_cast<std::size_t>(file.readEnd - file.readNext);
        if (size > limit) {
            bytes.clear();
            return StatusFileTooLarge;
        }
        // A file that has grown since its size was taken gets an eighth more room at a time.
        if (size > bytes.capacity() && !RoomFor(bytes, std::min(limit, size + size / 8))) {
            bytes.clear();
            return StatusNotEnoughMemory;
        }
        bytes.insert(bytes.end(), file.readNext, file.readEnd);
        file.readNext = file.readEnd;
    }
}

uint16_t ReadCharSlowly(TextFile& file, uint8_t& character) {
    character = CtrlZ;
    if (const uint16_t status = InjectedFault(FileOp::Read)) return status;
    if (file.mode != FileMode::Input) return StatusNotOpenForInput;
    if (const uint16_t status = FillBuffer(file)) return status;
    if (file.readNext == file.readEnd) return StatusSuccess;
    character = *file.readNext;
    if (character != CtrlZ) ++file.readNext;
    return StatusSuccess;
}

uint16_t ReadRun(TextFile& file, const uint8_t*& begin, const uint8_t*& end) {
    begin = end = nullptr;
    if (const uint16_t status = InjectedFault(FileOp::Read)) return status;
    if (file.mode != FileMode::Input) return StatusNotOpenForInput;
    if (const uint16_t status = FillBuffer(file)) return status;
    if (file.readNext == file.readEnd) return StatusSuccess;
    const auto waiting = static_cast<std::size_t>(file.readEnd - file.readNext);
    const void* mark = std::memchr(file.readNext, CtrlZ, waiting);
    begin = file.readNext;
    end = mark != nullptr ? static_cast<const uint8_t*>(mark) : file.readEnd;
    file.readNext = end;
    return StatusSuccess;
}

uint64_t FileSize(const TextFile& file) {
    struct stat info;
    if (file.mode == FileMode::Input && file.fd < 0) return file.buffer.size();
    if (file.mode != FileMode::Input || fstat(file.fd, &info) != 0 || info.st_size < 0) return 0;
    return static_cast<uint64_t>(info.st_size);
}

bool AtEndOfFile(TextFile& file) {
    if (file.mode != FileMode::Input) return false;
    // A failed read-ahead is not the end: the next read meets the failure and reports it.
    if (FillBuffer(file) != 0) return false;
    return file.readNext == file.readEnd || *file.readNext == CtrlZ;
}

uint16_t WriteLine(TextFile& file, std::string_view text) {
    if (const uint16_t status = InjectedFault(FileOp::Write)) return status;
    if (file.mode != FileMode::Output || file.fd < 0) return StatusNotOpenForOutput;
    if (file.buffer.size() + text.size() + 2 > ChunkSize) {
        if (const uint16_t status = Flush(file)) return status;
    }
    file.buffer.insert(file.buffer.end(), text.begin(), text.end());
    file.buffer.push_back('\r');
    file.buffer.push_back('\n');
    return StatusSuccess;
}

uint16_t CloseFile(TextFile& file) {
    if (const uint16_t status = InjectedFault(FileOp::Close)) return status;
    return CloseHost(file);
}

}  // namespace quorvix
