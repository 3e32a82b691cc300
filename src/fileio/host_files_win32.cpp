#include <windows.h>

#include <ctime>

#include "fileio/file_status.h"
#include "fileio/host_files.h"

namespace quorvix::host {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr Error DiskQuotaExceeded = 1295;

// The DOS codes are Windows' own; the critical errors 19-31 are the status codes 150-162.
constexpr ErrorStatus Win32Table[] = {
    {ERROR_FILE_NOT_FOUND, StatusFileNotFound, StatusFileNotFound},
    {ERROR_PATH_NOT_FOUND, StatusPathNotFound, StatusPathNotFound},
    {ERROR_INVALID_NAME, StatusPathNotFound, StatusPathNotFound},
    {ERROR_BAD_PATHNAME, StatusPathNotFound, StatusPathNotFound},
    {ERROR_FILENAME_EXCED_RANGE, StatusPathNotFound, StatusPathNotFound},
    {ERROR_DIRECTORY, StatusPathNotFound, StatusPathNotFound},
    {ERROR_CANT_RESOLVE_FILENAME, StatusPathNotFound, StatusPathNotFound},
    {ERROR_TOO_MANY_OPEN_FILES, StatusTooManyOpenFiles, StatusTooManyOpenFiles},
    {ERROR_ACCESS_DENIED, StatusAccessDenied, StatusAccessDenied},
    {ERROR_SHARING_VIOLATION, StatusAccessDenied, StatusAccessDenied},
    {ERROR_LOCK_VIOLATION, StatusAccessDenied, StatusAccessDenied},
    {ERROR_FILE_EXISTS, StatusAccessDenied, StatusAccessDenied},
    {ERROR_ALREADY_EXISTS, StatusAccessDenied, StatusAccessDenied},
    {ERROR_CANNOT_MAKE, StatusAccessDenied, StatusAccessDenied},
    {ERROR_INVALID_HANDLE, StatusInvalidHandle, StatusInvalidHandle},
    {ERROR_NOT_ENOUGH_MEMORY, StatusNotEnoughMemory, StatusNotEnoughMemory},
    {ERROR_OUTOFMEMORY, StatusNotEnoughMemory, StatusNotEnoughMemory},
    {ERROR_INVALID_ACCESS, StatusInvalidAccessCode, StatusInvalidAccessCode},
    {ERROR_INVALID_PARAMETER, StatusInvalidAccessCode, StatusInvalidAccessCode},
    {ERROR_INVALID_DRIVE, StatusInvalidDrive, StatusInvalidDrive},
    {ERROR_NOT_SAME_DEVICE, StatusNotSameDevice, StatusNotSameDevice},
    {ERROR_HANDLE_DISK_FULL, StatusDiskFull, StatusDiskFull},
    {ERROR_DISK_FULL, StatusDiskFull, StatusDiskFull},
    {DiskQuotaExceeded, StatusDiskFull, StatusDiskFull},
    {ERROR_FILE_TOO_LARGE, StatusDiskFull, StatusDiskFull},
    {ERROR_WRITE_PROTECT, StatusWriteProtected, StatusWriteProtected},
    {ERROR_BAD_UNIT, StatusUnknownUnit, StatusUnknownUnit},
    {ERROR_NOT_READY, StatusDriveNotReady, StatusDriveNotReady},
    {ERROR_DEV_NOT_EXIST, StatusDriveNotReady, StatusDriveNotReady},
    {ERROR_NO_MEDIA_IN_DRIVE, StatusDriveNotReady, StatusDriveNotReady},
    {ERROR_BAD_COMMAND, StatusUnknownCommand, StatusUnknownCommand},
    {ERROR_CRC, StatusCrcError, StatusCrcError},
    {ERROR_BAD_LENGTH, StatusBadRequestLength, StatusBadRequestLength},
    {ERROR_SEEK, StatusSeekError, StatusSeekError},
    {ERROR_NOT_DOS_DISK, StatusUnknownMediaType, StatusUnknownMediaType},
    {ERROR_SECTOR_NOT_FOUND, StatusSectorNotFound, StatusSectorNotFound},
    {ERROR_OUT_OF_PAPER, StatusOutOfPaper, StatusOutOfPaper},
    {ERROR_WRITE_FAULT, StatusWriteFault, StatusWriteFault},
    {ERROR_READ_FAULT, StatusReadFault, StatusReadFault},
    {ERROR_GEN_FAILURE, StatusGeneralFailure, StatusGeneralFailure},
    {ERROR_IO_DEVICE, StatusReadFault, StatusWriteFault},
};

// The file times' count of 100 ns from 1601 at the start of 1970.
constexpr uint64_t UnixEpochInFileTime = 116444736000000000ULL;
constexpr uint64_t FileTimeTicksPerSecond = 10000000ULL;

HANDLE Win32(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

FileHandle Ours(HANDLE handle) {
    return reinterpret_cast<FileHandle>(handle);
}

// A UTF-8 name as Windows takes it; false for bytes that are no UTF-8.
bool Wide(std::string_view text, std::wstring& wide) {
    wide.clear();
    if (text.empty()) return true;
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<std::size_t>(length));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length) ==
           length;
}

// CreateFileW with a UTF-8 name; a name that is no UTF-8 is an invalid name.
HANDLE Open(const std::string& name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
    std::wstring wide;
    if (!Wide(name, wide)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What stands in the name's place, a reparse point not followed: its attributes, and whether it is
// on a disk at all (a device name such as NUL or COM1 is not).
struct Entry {
    DWORD attributes = 0;
    bool onDisk = false;
};

Error Inspect(const std::string& name, Entry& entry) {
    const HANDLE handle =
        Open(name, 0, ShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return static_cast<Error>(GetLastError());
    BY_HANDLE_FILE_INFORMATION information{};
    entry.onDisk = GetFileType(handle) == FILE_TYPE_DISK;
    Error error = 0;
    if (entry.onDisk && !GetFileInformationByHandle(handle, &information)) {
        error = static_cast<Error>(GetLastError());
    }
    entry.attributes = information.dwFileAttributes;
    CloseHandle(handle);
    return error;
}

bool IsFile(const Entry& entry) {
    return entry.onDisk && (entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                                FILE_ATTRIBUTE_DEVICE)) == 0;
}

// The attributes a file that takes an old one's place keeps: not read-only, which no replaced file has.
constexpr DWORD CarriedAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The name as a full path: ReplaceFileW (Wine's at least) fails on a name without a folder.
bool FullPath(const std::string& name, std::wstring& path) {
    std::wstring wide;
    if (!Wide(name, wide)) return false;
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return false;
    path.resize(length);
    const DWORD written = GetFullPathNameW(wide.c_str(), length, path.data(), nullptr);
    if (written == 0 || written >= length) return false;
    path.resize(written);
    return true;
}

bool Move(const std::string& from, const std::string& to, DWORD flags) {
    std::wstring wideFrom;
    std::wstring wideTo;
    if (!Wide(from, wideFrom) || !Wide(to, wideTo)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace

std::string Utf8(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length - 1));
    return text;
}

std::span<const ErrorStatus> ErrorTable() {
    return Win32Table;
}

std::string ErrorText(Error error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = length > 0 ? Utf8(text) : std::string();
    LocalFree(text);
    // The system's messages end in a full stop and a line end, which a line of ours does not want.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
        words.pop_back();
    }
    return words.empty() ? "error " + std::to_string(error) : words;
}

bool IsNameTaken(Error error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

const std::string_view PathSeparators = "/\\:";

Error ListNames(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    std::wstring pattern;
    if (!Wide(folder + "*", pattern)) return ERROR_INVALID_NAME;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<Error>(error);
    }
    do {
        const std::string name = Utf8(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : static_cast<Error>(error);
}

bool SettlesName(const std::string& path, std::string& stored) {
    stored = path;
    std::wstring wide;
    // A wildcard would make the look-up a search; such a name is refused by every open anyway.
    if (path.find_first_of("*?") != std::string::npos || !Wide(path, wide)) return true;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return true;
    FindClose(search);
    stored = std::string(FolderOf(path)) + Utf8(found.cFileName);
    return true;
}

// The C runtime's wcrtomb cannot serve: MinGW's gives Latin-1 or ANSI code page bytes in every locale.
bool AppendNameCharacter(char32_t character, std::string& name) {
    wchar_t wide[2];
    int units = 1;
    if (character < 0x10000) {
        wide[0] = static_cast<wchar_t>(character);
    } else if (character <= 0x10FFFF) {
        const char32_t above = character - 0x10000;
        wide[0] = static_cast<wchar_t>(0xD800 + (above >> 10));
        wide[1] = static_cast<wchar_t>(0xDC00 + (above & 0x3FF));
        units = 2;
    } else {
        return false;
    }
    char bytes[4];
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, units, bytes,
                                           static_cast<int>(sizeof bytes), nullptr, nullptr);
    if (length <= 0) return false;
    name.append(bytes, static_cast<std::size_t>(length));
    return true;
}

uint8_t Attributes(const std::string& name) {
    std::wstring wide;
    if (!Wide(name, wide)) return 0;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    return static_cast<uint8_t>(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY));
}

Error LookAt(const std::string& name, EntryKind& kind, Error& writeError) {
    kind = EntryKind::Missing;
    writeError = 0;
    Entry entry;
    if (const Error error = Inspect(name, entry)) return error == ERROR_FILE_NOT_FOUND ? 0 : error;
    if (entry.onDisk && (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        kind = EntryKind::Link;
    } else if (!IsFile(entry)) {
        kind = EntryKind::Other;
    } else {
        kind = EntryKind::File;
        if ((entry.attributes & FILE_ATTRIBUTE_READONLY) != 0) writeError = ERROR_ACCESS_DENIED;
    }
    return 0;
}

bool IsPlainFile(const std::string& name) {
    Entry entry;
    return Inspect(name, entry) == 0 && IsFile(entry);
}

Error ModificationTime(const std::string& name, std::time_t& time) {
    std::wstring wide;
    if (!Wide(name, wide)) return ERROR_INVALID_NAME;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return static_cast<Error>(GetLastError());
    }
    const uint64_t ticks = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                           data.ftLastWriteTime.dwLowDateTime;
    time = ticks < UnixEpochInFileTime
               ? 0
               : static_cast<std::time_t>((ticks - UnixEpochInFileTime) / FileTimeTicksPerSecond);
    return 0;
}

bool LocalTime(std::time_t time, std::tm& local) {
    return localtime_s(&local, &time) == 0;
}

Opened OpenToRead(const std::string& path, FileHandle& file, Error& error) {
    file = NoFile;
    error = 0;
    const HANDLE handle = Open(path, GENERIC_READ, ShareAll, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    if (handle == INVALID_HANDLE_VALUE) {
        error = static_cast<Error>(GetLastError());
        // A folder cannot be opened as a file at all: Windows says access denied.
        std::wstring wide;
        if (error == ERROR_ACCESS_DENIED && Wide(path, wide)) {
            const DWORD attributes = GetFileAttributesW(wide.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                return Opened::Folder;
            }
        }
        return Opened::Failed;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return Opened::NotAFile;
    }
    file = Ours(handle);
    return Opened::File;
}

Error CreateNew(const std::string& name, FileHandle& file) {
    const HANDLE handle = Open(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return static_cast<Error>(GetLastError());
    file = Ours(handle);
    return 0;
}

Error Read(FileHandle file, uint8_t* bytes, std::size_t size, std::size_t& count) {
    DWORD got = 0;
    const DWORD asked = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!ReadFile(Win32(file), bytes, asked, &got, nullptr)) {
        const DWORD error = GetLastError();
        if (error != ERROR_HANDLE_EOF && error != ERROR_BROKEN_PIPE) return static_cast<Error>(error);
        got = 0;
    }
    count = got;
    return 0;
}

Error Write(FileHandle file, const uint8_t* bytes, std::size_t size, std::size_t& written) {
    DWORD count = 0;
    const DWORD asked = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!WriteFile(Win32(file), bytes, asked, &count, nullptr)) return static_cast<Error>(GetLastError());
    written = count;
    return 0;
}

Error Sync(FileHandle file) {
    if (FlushFileBuffers(Win32(file))) return 0;
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_FUNCTION ? 0 : static_cast<Error>(error);
}

Error Close(FileHandle file) {
    return CloseHandle(Win32(file)) ? 0 : static_cast<Error>(GetLastError());
}

uint64_t Size(FileHandle file) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(Win32(file), &size) || size.QuadPart < 0) return 0;
    return static_cast<uint64_t>(size.QuadPart);
}

void Remove(const std::string& name) {
    std::wstring wide;
    if (Wide(name, wide)) DeleteFileW(wide.c_str());
}

Error Replace(const std::string& newName, const std::string& name) {
    Entry entry;
    if (Inspect(name, entry) == 0 && IsFile(entry)) {
        std::wstring wideName;
        std::wstring wideNew;
        if (!FullPath(name, wideName) || !FullPath(newName, wideNew)) return ERROR_INVALID_NAME;
        // ReplaceFileW carries the old file's attributes and access rights over; Wine's leaves the
        // attributes, so they are given to the new file first.
        SetFileAttributesW(wideNew.c_str(), entry.attributes & CarriedAttributes);
        if (ReplaceFileW(wideName.c_str(), wideNew.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                         nullptr)) {
            return 0;
        }
        const DWORD error = GetLastError();
        // The old file is gone already and the new one still has its own name: a move finishes it.
        if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT) return static_cast<Error>(error);
    }
    // A name not taken, or a link (a reparse point) in its place, which the move replaces itself.
    return Move(newName, name, MOVEFILE_REPLACE_EXISTING) ? 0 : static_cast<Error>(GetLastError());
}

Error AddName(const std::string& newName, const std::string& name) {
    return Move(newName, name, 0) ? 0 : static_cast<Error>(GetLastError());
}

Error SyncFolder() {
    return 0;  // every move is written through
}

Error AppendOnce(const std::string& path, std::string_view record) {
    const HANDLE handle = Open(path, FILE_APPEND_DATA, ShareAll, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return static_cast<Error>(GetLastError());
    BY_HANDLE_FILE_INFORMATION information{};
    Error error = 0;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        error = ERROR_ACCESS_DENIED;
    } else {
        std::size_t written = 0;
        error = Write(Ours(handle), reinterpret_cast<const uint8_t*>(record.data()), record.size(), written);
    }
    CloseHandle(handle);
    return error;
}

uint32_t ProcessId() {
    return GetCurrentProcessId();
}

const uint32_t LargestProcessId = UINT32_MAX;

bool ProcessGone(uint32_t id) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
    // Access denied is a process that lives but is not ours to look at.
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    // A process that has ended lives on as long as someone holds a handle to it.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// Windows limits a process's committed memory (a job's limit), not its address space.
bool AddressSpaceLimited() {
    return false;
}

bool ReadyForWriting(uint8_t*, std::size_t) {
    return false;
}

}  // namespace quorvix::host
