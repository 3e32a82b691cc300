#include "listings/nodelist_archive.h"

#include <archive.h>
#include <archive_entry.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/letters.h"
#include "console/memory_reserve.h"
#include "fileio/files.h"

namespace quorvix {

namespace {

// The functions of libarchive that reading a member takes. The library is loaded only when the first
// archive is met: it pulls in a dozen libraries of its own, which would slow every start of the program
// for lists that are seldom packed.
struct ArchiveFunctions {
    decltype(&archive_read_new) readNew;
    decltype(&archive_read_free) readFree;
    decltype(&archive_read_support_format_zip) supportZip;
    decltype(&archive_read_support_format_lha) supportLha;
    decltype(&archive_read_support_format_7zip) support7Zip;
    decltype(&archive_read_open_memory) openMemory;
    decltype(&archive_read_next_header) nextHeader;
    decltype(&archive_read_data) readData;
    decltype(&archive_format) format;
    decltype(&archive_errno) errorNumber;
    decltype(&archive_entry_pathname) pathname;
    decltype(&archive_entry_filetype) filetype;
    decltype(&archive_entry_size_is_set) sizeIsSet;
    decltype(&archive_entry_size) size;
};

#ifdef _WIN32
// Beside the program or on the PATH, by either name that libarchive's Windows builds give it. Never from
// the current directory, which is the sysop's data directory, not a place for code.
void* OpenArchiveLibrary() {
    SetDllDirectoryW(L"");
    const std::string name = ArchiveLibraryName;
    for (const std::string& candidate : {name, "lib" + name}) {
        if (HMODULE library = LoadLibraryA(candidate.c_str())) return library;
    }
    return nullptr;
}

void* Symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) {
    FreeLibrary(static_cast<HMODULE>(library));
}

// Whether the library, or one that it pulls in, is there but could not be mapped into memory.
bool LoadFailedForMemory() {
    const DWORD error = GetLastError();
    return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY || error == ERROR_COMMITMENT_LIMIT;
}
#else
void* OpenArchiveLibrary() {
    return dlopen(ArchiveLibraryName, RTLD_NOW | RTLD_LOCAL);
}

void* Symbol(void* library, const char* name) {
    return dlsym(library, name);
}

void CloseLibrary(void* library) {
    dlclose(library);
}

// Whether the library, or one that it pulls in, is there but could not be mapped into memory. The
// loader says so in words of its own and sets no errno; those for a file it cannot find are others.
bool LoadFailedForMemory() {
    const char* error = dlerror();
    if (error == nullptr) return false;
    const std::string_view words = error;
    constexpr std::string_view memoryWords[] = {"failed to map", "cannot map", "allocate", "out of memory"};
    return std::any_of(std::begin(memoryWords), std::end(memoryWords),
                       [&](std::string_view what) { return words.find(what) != std::string_view::npos; });
}
#endif

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(Symbol(library, name));
    return function != nullptr;
}

// The functions, the library loaded on the first call; null while it cannot be loaded, so that a later
// call tries again (Retry, after the library was installed or memory freed), and failure says why.
const ArchiveFunctions* Archives(uint16_t& failure) {
    static std::optional<ArchiveFunctions> loaded;
    if (loaded) return &*loaded;
    failure = StatusArchiveLibraryMissing;
    void* library = OpenArchiveLibrary();
    if (library == nullptr) {
        if (LoadFailedForMemory()) failure = StatusNotEnoughMemory;
        return nullptr;
    }
    ArchiveFunctions functions{};
    const bool complete = Resolve(library, "archive_read_new", functions.readNew) &&
                          Resolve(library, "archive_read_free", functions.readFree) &&
                          Resolve(library, "archive_read_support_format_zip", functions.supportZip) &&
                          Resolve(library, "archive_read_support_format_lha", functions.supportLha) &&
                          Resolve(library, "archive_read_support_format_7zip", functions.support7Zip) &&
                          Resolve(library, "archive_read_open_memory", functions.openMemory) &&
                          Resolve(library, "archive_read_next_header", functions.nextHeader) &&
                          Resolve(library, "archive_read_data", functions.readData) &&
                          Resolve(library, "archive_format", functions.format) &&
                          Resolve(library, "archive_errno", functions.errorNumber) &&
                          Resolve(library, "archive_entry_pathname", functions.pathname) &&
                          Resolve(library, "archive_entry_filetype", functions.filetype) &&
                          Resolve(library, "archive_entry_size_is_set", functions.sizeIsSet) &&
                          Resolve(library, "archive_entry_size", functions.size);
    if (!complete) {
        CloseLibrary(library);
        return nullptr;
    }
    loaded = functions;
    return &*loaded;
}

struct ArchiveCloser {
    const ArchiveFunctions* functions;
    void operator()(archive* reading) const { functions->readFree(reading); }
};
using ArchiveReading = std::unique_ptr<archive, ArchiveCloser>;

// The day of a member named baseName "." and one to three digits; false for any other name.
bool MemberDay(std::string_view path, std::string_view baseName, uint16_t& day) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.size() <= baseName.size() + 1 || name.size() > baseName.size() + 4) return false;
    if (!SameIgnoringCase(name.substr(0, baseName.size()), baseName) || name[baseName.size()] != '.') {
        return false;
    }
    const std::optional<uint32_t> number = DecimalNumber(name.substr(baseName.size() + 1));
    if (!number) return false;
    day = static_cast<uint16_t>(*number);
    return true;
}

constexpr std::size_t Block = 64 * 1024;

// What a call of libarchive's that failed stands for: a lack of memory where it says so (its tables and
// its decompressors' state are its own allocations), else damage.
uint16_t ReadingFailure(const ArchiveFunctions& functions, archive* reading) {
    return functions.errorNumber(reading) == ENOMEM ? uint16_t{StatusNotEnoughMemory}
                                                    : uint16_t{StatusArchiveDamaged};
}

// What has been unpacked of an archive so far, to reach a member and to read it: never more than the
// limit, however far a solid archive makes us go or however much a small archive swells.
struct Unpacking {
    const ArchiveFunctions& functions;
    archive* reading = nullptr;
    std::size_t unpacked = 0;

    // Unpacks up to room bytes of the current entry into to; its count, or -1 when the unpacking
    // failed and -2 when the limit is passed. The break key and the ending signals act between blocks.
    la_ssize_t next(uint8_t* to, std::size_t room) {
        CheckInterruptions();
        const la_ssize_t count = functions.readData(reading, to, room);
        if (count < 0) return -1;
        unpacked += static_cast<std::size_t>(count);
        return unpacked > ArchiveLimit ? -2 : count;
    }

    uint16_t failure(la_ssize_t count) const {
        return count == -2 ? uint16_t{StatusTooLarge} : ReadingFailure(functions, reading);
    }
};

// A solid archive (7-Zip) reaches a member only by unpacking every one before it, which libarchive
// would do unseen and without end; we unpack and count them ourselves. Other kinds pass a member by
// its packed size without unpacking it.
uint16_t PassMember(Unpacking& unpacking) {
    if ((unpacking.functions.format(unpacking.reading) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_7ZIP) {
        return StatusSuccess;
    }
    uint8_t scratch[Block];
    for (;;) {
        const la_ssize_t count = unpacking.next(scratch, sizeof scratch);
        if (count < 0) return unpacking.failure(count);
        if (count == 0) return StatusSuccess;
    }
}

// Unpacks up to wanted bytes of the entry the reading stands at. The bytes take the size that the
// archive declares, and one more for the read that finds the end; without it, or past it, they grow
// to at most one more than wanted, so that a member never takes much more than the limit.
uint16_t ReadMemberBytes(Unpacking& unpacking, archive_entry* entry, std::size_t wanted,
                         ArchiveMember& member) {
    const bool all = wanted >= ArchiveLimit;
    wanted = std::min(wanted, ArchiveLimit);
    member.bytes.clear();
    const ArchiveFunctions& functions = unpacking.functions;
    if (all && functions.sizeIsSet(entry) && functions.size(entry) >= 0) {
        const auto declared = static_cast<uint64_t>(functions.size(entry));
        if (declared > ArchiveLimit) return StatusTooLarge;
        if (!RoomFor(member.bytes, static_cast<std::size_t>(declared) + 1)) return StatusNotEnoughMemory;
    }
    for (;;) {
        const std::size_t start = member.bytes.size();
        if (start == member.bytes.capacity() &&
            !RoomFor(member.bytes, std::min(std::max(2 * start, Block), wanted + 1))) {
            member.bytes.clear();
            return StatusNotEnoughMemory;
        }
        const std::size_t room = std::min({Block, wanted + 1 - start, member.bytes.capacity() - start});
        member.bytes.resize(start + room);
        const la_ssize_t count = unpacking.next(member.bytes.data() + start, room);
        if (count < 0) return unpacking.failure(count);
        member.bytes.resize(start + static_cast<std::size_t>(count));
        if (count == 0) {
            member.whole = true;
            return StatusSuccess;
        }
        if (member.bytes.size() > wanted) {
            member.bytes.resize(wanted);
            return all ? uint16_t{StatusTooLarge} : uint16_t{StatusSuccess};
        }
    }
}

}  // namespace

bool IsArchiveName(std::string_view fileName) {
    const std::size_t dot = fileName.find('.');
    if (dot == std::string_view::npos || fileName.size() - dot != 4) return false;
    const char kind = UpperCase(fileName[dot + 1]);
    return (kind == 'Z' || kind == 'L' || kind == '7') && IsDecimalDigit(fileName[dot + 2]) &&
           IsDecimalDigit(fileName[dot + 3]);
}

uint16_t ReadArchiveMember(std::span<const uint8_t> bytes, std::string_view baseName, std::size_t wanted,
                           ArchiveMember& member) {
    member = ArchiveMember{};
    uint16_t failure = StatusSuccess;
    const ArchiveFunctions* functions = Archives(failure);
    if (functions == nullptr) return failure;
    ArchiveReading reading(functions->readNew(), ArchiveCloser{functions});
    if (!reading) return StatusNotEnoughMemory;
    functions->supportZip(reading.get());
    functions->supportLha(reading.get());
    functions->support7Zip(reading.get());
    if (functions->openMemory(reading.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        return ReadingFailure(*functions, reading.get());
    }
    Unpacking unpacking{*functions, reading.get()};
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = functions->nextHeader(reading.get(), &entry);
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return ReadingFailure(*functions, reading.get());
        const char* path = functions->pathname(entry);
        const bool wantedName = functions->filetype(entry) == AE_IFREG && path != nullptr &&
                                MemberDay(path, baseName, member.day);
        if (!wantedName) {
            if (const uint16_t passed = PassMember(unpacking)) return passed;
            continue;
        }
        member.name = path;
        member.name.erase(0, member.name.find_last_of("/\\") + 1);
        return ReadMemberBytes(unpacking, entry, wanted, member);
    }
}

}  // namespace quorvix
