#include "fileio/text_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/letters.h"
#include "console/memory_reserve.h"
#include "fileio/dos_names.h"
#include "fileio/host_files.h"

namespace quorvix {

namespace {

constexpr std::size_t ChunkSize = 64 * 1024;

// The files created for output that have not yet taken their entry's place. The run can end while one
// is being written (Abort in the I/O dialog, the break key, an ending signal), and std::exit does not
// unwind to their owners, so the new files go at exit.
std::vector<TextFile*> unfinishedOutput;

// Each is closed first: Windows removes an open file only once it is closed.
void RemoveUnfinishedOutput() {
    for (TextFile* file : unfinishedOutput) {
        if (file->handle != host::NoFile) host::Close(file->handle);
        file->handle = host::NoFile;
        if (!file->newName.empty()) host::Remove(file->newName);
    }
    unfinishedOutput.clear();
}

void WatchUnfinishedOutput(TextFile& file) {
    static const bool removedAtExit = std::atexit(RemoveUnfinishedOutput) == 0;
    static_cast<void>(removedAtExit);
    unfinishedOutput.push_back(&file);
}

// Forgets the host file; answers its handle, which the caller closes.
host::FileHandle Release(TextFile& file) {
    const host::FileHandle handle = file.handle;
    file.handle = host::NoFile;
    file.mode = FileMode::Closed;
    file.buffer.clear();
    file.readNext = file.readEnd = nullptr;
    file.hostEnd = false;
    file.hostName.clear();
    file.newName.clear();
    std::erase(unfinishedOutput, &file);
    return handle;
}

// Gives up a file whose close failed: its handle is given back, and a new file that never took its old
// entry's place goes, so that no half-written file stays behind.
void Abandon(TextFile& file) {
    const std::string newName = file.newName;
    const host::FileHandle handle = Release(file);
    if (handle != host::NoFile) host::Close(handle);
    if (!newName.empty()) host::Remove(newName);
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
    if (file.handle == host::NoFile) {
        NextMemoryChunk(file);
        return StatusSuccess;
    }
    file.buffer.resize(ChunkSize);
    file.readNext = file.readEnd = nullptr;
    std::size_t count = 0;
    if (const host::Error error = host::Read(file.handle, file.buffer.data(), ChunkSize, count)) {
        file.buffer.clear();
        return StatusFromHostError(error, FileOp::Read);
    }
    file.buffer.resize(count);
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
        std::size_t count = 0;
        const host::Error error =
            host::Write(file.handle, file.buffer.data() + written, file.buffer.size() - written, count);
        if (error != 0) {
            status = StatusFromHostError(error, FileOp::Write);
            break;
        }
        written += count;
    }
    file.buffer.erase(file.buffer.begin(), file.buffer.begin() + static_cast<std::ptrdiff_t>(written));
    return status;
}

// The close of a file created for output, step by step; a step that fails keeps what the next
// attempt needs, so that a repeated close goes on from there: the pending output and the open file,
// then the new file not yet in its place, then the directory.
uint16_t CloseOutput(TextFile& file) {
    if (file.handle != host::NoFile) {
        if (const uint16_t status = Flush(file)) return status;
        if (const host::Error error = host::Sync(file.handle))
            return StatusFromHostError(error, FileOp::Close);
        const host::FileHandle handle = file.handle;
        file.handle = host::NoFile;
        if (const host::Error error = host::Close(handle)) return StatusFromHostError(error, FileOp::Close);
    }
    if (!file.newName.empty()) {
        if (file.keepsExisting) {
            if (const host::Error error = host::AddName(file.newName, file.hostName)) {
                return host::IsNameTaken(error) ? StatusFileExists : StatusCannotReplace;
            }
        } else if (host::Replace(file.newName, file.hostName) != 0) {
            return StatusCannotReplace;
        }
        file.newName.clear();
    }
    if (const host::Error error = host::SyncFolder()) return StatusFromHostError(error, FileOp::Close);
    Release(file);
    return StatusSuccess;
}

// Writes out what is pending, makes it durable and closes.
uint16_t CloseHost(TextFile& file) {
    if (file.mode == FileMode::Closed) return StatusNotOpen;
    if (file.mode == FileMode::Output) return CloseOutput(file);
    // A file opened over memory has no handle to give back.
    const host::FileHandle handle = Release(file);
    if (handle == host::NoFile) return StatusSuccess;
    return StatusFromHostError(host::Close(handle), FileOp::Close);
}

}  // namespace

TextFile::~TextFile() {
    if (mode != FileMode::Closed) Abandon(*this);
}

namespace {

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
    host::EntryKind kind = host::EntryKind::Missing;
    host::Error writeError = 0;
    if (const host::Error error = host::LookAt(hostName, kind, writeError)) {
        return StatusFromHostError(error, FileOp::Create);
    }
    if (kind == host::EntryKind::Other) return StatusAccessDenied;
    return StatusFromHostError(writeError, FileOp::Create);
}

constexpr int NewFileAttempts = 100;
constexpr std::string_view NewFilePrefix = ".quorvix-";
constexpr std::string_view NewFileSuffix = ".new";

std::string NewFileName(uint32_t pid, int attempt) {
    return std::string(NewFilePrefix) + std::to_string(pid) + "-" + std::to_string(attempt) +
           std::string(NewFileSuffix);
}

// The number that decimal digits without a leading zero write, as CreateNewFile writes it.
std::optional<uint32_t> NameNumber(std::string_view digits, uint32_t largest) {
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    return DecimalNumber(digits, largest);
}

// The process whose new file the name is, when it is exactly a name that CreateNewFile gives.
bool NewFileOwner(std::string_view name, uint32_t& owner) {
    if (!name.starts_with(NewFilePrefix) || !name.ends_with(NewFileSuffix)) return false;
    name = name.substr(NewFilePrefix.size(), name.size() - NewFilePrefix.size() - NewFileSuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return false;
    const auto pid = NameNumber(name.substr(0, dash), host::LargestProcessId);
    const auto attempt = NameNumber(name.substr(dash + 1), NewFileAttempts - 1);
    if (!pid || *pid == 0 || !attempt) return false;
    owner = *pid;
    return true;
}

// Removes the new files that runs now gone left in the current directory: a run that was killed
// cannot remove its own. Only regular files of exactly our names go, and only when no process of that
// number lives; the removal never follows a link. Nothing here is the user's operation, so a failure to
// sweep is no error to report.
void SweepStaleNewFiles() {
    std::vector<std::string> names;
    if (ListDirectory(names) != StatusSuccess) return;
    for (const std::string& name : names) {
        uint32_t owner = 0;
        if (!NewFileOwner(name, owner) || owner == host::ProcessId() || !host::ProcessGone(owner)) continue;
        if (host::IsPlainFile(name)) host::Remove(name);
    }
}

// Creates a file of our own beside the one it is to replace, under a name no other entry has: it
// can be neither a link nor an old file, so nothing is ever written through.
uint16_t CreateNewFile(TextFile& file) {
    SweepStaleNewFiles();
    host::Error error = 0;
    for (int attempt = 0; attempt < NewFileAttempts; ++attempt) {
        std::string newName = NewFileName(host::ProcessId(), attempt);
        host::FileHandle handle = host::NoFile;
        error = host::CreateNew(newName, handle);
        if (host::IsNameTaken(error)) continue;
        if (error != 0) break;
        file.handle = handle;
        file.newName = std::move(newName);
        return StatusSuccess;
    }
    return StatusFromHostError(error, FileOp::Create);
}

}  // namespace

void AssignFile(TextFile& file, std::string_view name) {
    file.name = std::string(name);
    file.assigned = true;
}

uint16_t OpenForReading(TextFile& file) {
    if (const uint16_t status = InjectedFault(FileOp::Open)) return status;
    if (const uint16_t status = PrepareOpen(file)) return status;
    host::FileHandle handle = host::NoFile;
    host::Error error = 0;
    switch (host::OpenToRead(HostName(file.name), handle, error)) {
        case host::Opened::File:
            break;
        case host::Opened::Folder:
        case host::Opened::NotAFile:
            return StatusAccessDenied;
        case host::Opened::Failed:
            return StatusFromHostError(error, FileOp::Open);
    }
    file.handle = handle;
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

uint16_t ReadInto(TextFile& file, uint8_t* to, std::size_t size, std::size_t& count) {
    count = 0;
    if (const uint16_t status = InjectedFault(FileOp::Read)) return status;
    if (file.mode != FileMode::Input) return StatusNotOpenForInput;
    if (file.readNext == file.readEnd && !file.hostEnd && file.handle != host::NoFile) {
        CheckInterruptions();
        if (const host::Error error = host::Read(file.handle, to, size, count)) {
            count = 0;
            return StatusFromHostError(error, FileOp::Read);
        }
        if (count == 0 && size > 0) file.hostEnd = true;
        return StatusSuccess;
    }
    if (const uint16_t status = FillBuffer(file)) return status;
    count = std::min(size, static_cast<std::size_t>(file.readEnd - file.readNext));
    if (count == 0) return StatusSuccess;
    std::memcpy(to, file.readNext, count);
    file.readNext += count;
    return StatusSuccess;
}

uint64_t FileSize(const TextFile& file) {
    if (file.mode != FileMode::Input) return 0;
    return file.handle == host::NoFile ? file.buffer.size() : host::Size(file.handle);
}

bool AtEndOfFile(TextFile& file) {
    if (file.mode != FileMode::Input) return false;
    // A failed read-ahead is not the end: the next read meets the failure and reports it.
    if (FillBuffer(file) != 0) return false;
    return file.readNext == file.readEnd || *file.readNext == CtrlZ;
}

uint16_t WriteLine(TextFile& file, std::string_view text) {
    if (const uint16_t status = InjectedFault(FileOp::Write)) return status;
    if (file.mode != FileMode::Output || file.handle == host::NoFile) return StatusNotOpenForOutput;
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
