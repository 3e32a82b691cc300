#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <limits>

#include "fileio/file_status.h"
#include "fileio/host_files.h"

namespace quorvix::host {

namespace {

constexpr ErrorStatus ErrnoTable[] = {
    {ENOENT, StatusFileNotFound, StatusFileNotFound},
    {ENOTDIR, StatusPathNotFound, StatusPathNotFound},
    {ENAMETOOLONG, StatusPathNotFound, StatusPathNotFound},
    {ELOOP, StatusPathNotFound, StatusPathNotFound},
    {EMFILE, StatusTooManyOpenFiles, StatusTooManyOpenFiles},
    {ENFILE, StatusTooManyOpenFiles, StatusTooManyOpenFiles},
    {EACCES, StatusAccessDenied, StatusAccessDenied},
    {EPERM, StatusAccessDenied, StatusAccessDenied},
    {EISDIR, StatusAccessDenied, StatusAccessDenied},
    {EEXIST, StatusAccessDenied, StatusAccessDenied},
    {ETXTBSY, StatusAccessDenied, StatusAccessDenied},
    {EBUSY, StatusAccessDenied, StatusAccessDenied},
    {EBADF, StatusInvalidHandle, StatusInvalidHandle},
    {ENOMEM, StatusNotEnoughMemory, StatusNotEnoughMemory},
    {EINVAL, StatusInvalidAccessCode, StatusInvalidAccessCode},
    {ENOSPC, StatusDiskFull, StatusDiskFull},
    {EDQUOT, StatusDiskFull, StatusDiskFull},
    {EFBIG, StatusDiskFull, StatusDiskFull},
    {EROFS, StatusWriteProtected, StatusWriteProtected},
    {ENXIO, StatusDriveNotReady, StatusDriveNotReady},
    {ENODEV, StatusDriveNotReady, StatusDriveNotReady},
    {ENOMEDIUM, StatusDriveNotReady, StatusDriveNotReady},
    {EIO, StatusReadFault, StatusWriteFault},
};

int Descriptor(FileHandle file) {
    return static_cast<int>(file);
}

const char* FolderPath(const std::string& folder) {
    return folder.empty() ? "." : folder.c_str();
}

// The call made again for as long as a signal interrupts it: its last result.
template <typename Call>
auto Uninterrupted(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) result = call();
    return result;
}

// A read's or a write's result: the error, or how many bytes went into count.
Error Counted(ssize_t result, std::size_t& count) {
    if (result < 0) return errno;
    count = static_cast<std::size_t>(result);
    return 0;
}

}  // namespace

std::span<const ErrorStatus> ErrorTable() {
    return ErrnoTable;
}

std::string ErrorText(Error error) {
    return std::strerror(error);
}

bool IsNameTaken(Error error) {
    return error == EEXIST;
}

const std::string_view PathSeparators = "/";

Error ListNames(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    DIR* directory = opendir(FolderPath(folder));
    if (directory == nullptr) return errno;
    errno = 0;
    while (const dirent* entry = readdir(directory)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    const int error = errno;
    closedir(directory);
    return error;
}

bool SettlesName(const std::string& path, std::string& stored) {
    stored = path;
    struct stat info;
    return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Every encoding a locale can have here keeps no state between characters, so each starts afresh.
bool AppendNameCharacter(char32_t character, std::string& name) {
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    const std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(character), &state);
    if (length == static_cast<std::size_t>(-1)) return false;
    name.append(bytes, length);
    return true;
}

uint8_t Attributes(const std::string& name) {
    struct stat info;
    if (stat(name.c_str(), &info) != 0) return 0;
    if (S_ISDIR(info.st_mode)) return 0x10;
    return S_ISREG(info.st_mode) ? 0 : 0x04;
}

Error LookAt(const std::string& name, EntryKind& kind, Error& writeError) {
    kind = EntryKind::Missing;
    writeError = 0;
    struct stat info;
    if (lstat(name.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(info.st_mode)) {
        kind = EntryKind::Link;
    } else if (!S_ISREG(info.st_mode)) {
        kind = EntryKind::Other;
    } else {
        kind = EntryKind::File;
        if (faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) writeError = errno;
    }
    return 0;
}

bool IsPlainFile(const std::string& name) {
    struct stat info;
    return lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Error ModificationTime(const std::string& name, std::time_t& time) {
    struct stat info;
    if (stat(name.c_str(), &info) != 0) return errno;
    time = info.st_mtime;
    return 0;
}

bool LocalTime(std::time_t time, std::tm& local) {
    return localtime_r(&time, &local) != nullptr;
}

Opened OpenToRead(const std::string& path, FileHandle& file, Error& error) {
    file = NoFile;
    error = 0;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return Opened::Failed;
    }
    struct stat info;
    Opened opened = Opened::File;
    if (fstat(fd, &info) != 0) {
        error = errno;
        opened = Opened::Failed;
    } else if (S_ISDIR(info.st_mode)) {
        opened = Opened::Folder;
    } else if (!S_ISREG(info.st_mode)) {
        opened = Opened::NotAFile;
    } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        error = errno;
        opened = Opened::Failed;
    }
    if (opened != Opened::File) {
        close(fd);
        return opened;
    }
    file = fd;
    return Opened::File;
}

Error CreateNew(const std::string& name, FileHandle& file) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    file = fd;
    return 0;
}

Error Read(FileHandle file, uint8_t* bytes, std::size_t size, std::size_t& count) {
    return Counted(Uninterrupted([&] { return read(Descriptor(file), bytes, size); }), count);
}

Error Write(FileHandle file, const uint8_t* bytes, std::size_t size, std::size_t& written) {
    return Counted(Uninterrupted([&] { return write(Descriptor(file), bytes, size); }), written);
}

Error Sync(FileHandle file) {
    const int synced = Uninterrupted([&] { return fsync(Descriptor(file)); });
    // EINVAL: the file cannot be synchronised at all, so nothing is lost by that.
    return synced != 0 && errno != EINVAL ? errno : 0;
}

Error Close(FileHandle file) {
    return close(Descriptor(file)) != 0 && errno != EINTR ? errno : 0;
}

uint64_t Size(FileHandle file) {
    struct stat info;
    if (fstat(Descriptor(file), &info) != 0 || info.st_size < 0) return 0;
    return static_cast<uint64_t>(info.st_size);
}

void Remove(const std::string& name) {
    unlink(name.c_str());
}

Error Replace(const std::string& newName, const std::string& name) {
    return rename(newName.c_str(), name.c_str()) != 0 ? errno : 0;
}

Error AddName(const std::string& newName, const std::string& name) {
    if (link(newName.c_str(), name.c_str()) != 0) return errno;
    unlink(newName.c_str());  // left behind, it is swept once this run is gone
    return 0;
}

Error SyncFolder() {
    const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const Error error = Sync(fd);
    close(fd);
    return error;
}

Error AppendOnce(const std::string& path, std::string_view record) {
    const int fd = open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    struct stat status {};
    Error error = 0;
    if (fstat(fd, &status) != 0) {
        error = errno;
    } else if (!S_ISREG(status.st_mode)) {
        error = EACCES;
    } else {
        std::size_t written = 0;
        error = Write(fd, reinterpret_cast<const uint8_t*>(record.data()), record.size(), written);
    }
    close(fd);
    return error;
}

uint32_t ProcessId() {
    return static_cast<uint32_t>(getpid());
}

const uint32_t LargestProcessId = std::numeric_limits<pid_t>::max();

bool ProcessGone(uint32_t id) {
    return kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
}

bool AddressSpaceLimited() {
    rlimit limit{};
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

bool ReadyForWriting(uint8_t* bytes, std::size_t size) {
#ifdef MADV_POPULATE_WRITE
    static const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(bytes);
    const uintptr_t first = (start + pageSize - 1) / pageSize * pageSize;
    const uintptr_t last = (start + size) / pageSize * pageSize;
    if (last <= first) return true;
    return madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0;
#else
    static_cast<void>(bytes);
    static_cast<void>(size);
    return false;
#endif
}

}  // namespace quorvix::host
