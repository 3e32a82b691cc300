#include "listings/nodelist_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

#include "console/console.h"
#include "console/letters.h"
#include "fileio/files.h"

namespace quorvix {

namespace {

struct ArchiveCloser {
    void operator()(archive* reading) const { archive_read_free(reading); }
};
using ArchiveReading = std::unique_ptr<archive, ArchiveCloser>;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The day of a member named baseName "." and one to three digits; false for any other name.
bool MemberDay(std::string_view path, std::string_view baseName, uint16_t& day) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.size() <= baseName.size() + 1 || name.size() > baseName.size() + 4) return false;
    const bool sameBase = std::equal(baseName.begin(), baseName.end(), name.begin(), [](char a, char b) {
        return UpperCaseLetter(static_cast<uint8_t>(a)) == UpperCaseLetter(static_cast<uint8_t>(b));
    });
    if (!sameBase || name[baseName.size()] != '.') return false;
    const std::string_view digits = name.substr(baseName.size() + 1);
    if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return false;
    day = 0;
    for (char c : digits) day = static_cast<uint16_t>(day * 10 + (c - '0'));
    return true;
}

constexpr std::size_t Block = 64 * 1024;

// What has been unpacked of an archive so far, to reach a member and to read it: never more than the
// limit, however far a solid archive makes us go or however much a small archive swells.
struct Unpacking {
    archive* reading = nullptr;
    std::size_t unpacked = 0;

    // Unpacks up to room bytes of the current entry into to; its count, or -1 when the archive is
    // damaged and -2 when the limit is passed. The break key and the ending signals act between blocks.
    la_ssize_t next(uint8_t* to, std::size_t room) {
        CheckInterruptions();
        const la_ssize_t count = archive_read_data(reading, to, room);
        if (count < 0) return -1;
        unpacked += static_cast<std::size_t>(count);
        return unpacked > ArchiveLimit ? -2 : count;
    }
};

uint16_t UnpackFailure(la_ssize_t count) {
    return count == -2 ? uint16_t{StatusTooLarge} : uint16_t{StatusArchiveDamaged};
}

// A solid archive (7-Zip) reaches a member only by unpacking every one before it, which libarchive
// would do unseen and without end; we unpack and count them ourselves. Other kinds pass a member by
// its packed size without unpacking it.
uint16_t PassMember(Unpacking& unpacking) {
    if ((archive_format(unpacking.reading) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_7ZIP) {
        return StatusSuccess;
    }
    uint8_t scratch[Block];
    for (;;) {
        const la_ssize_t count = unpacking.next(scratch, sizeof scratch);
        if (count < 0) return UnpackFailure(count);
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
    if (all && archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0) {
        const auto declared = static_cast<uint64_t>(archive_entry_size(entry));
        if (declared > ArchiveLimit) return StatusTooLarge;
        member.bytes.reserve(static_cast<std::size_t>(declared) + 1);
    }
    for (;;) {
        const std::size_t start = member.bytes.size();
        if (start == member.bytes.capacity()) {
            member.bytes.reserve(std::min(std::max(2 * start, Block), wanted + 1));
        }
        const std::size_t room = std::min({Block, wanted + 1 - start, member.bytes.capacity() - start});
        member.bytes.resize(start + room);
        const la_ssize_t count = unpacking.next(member.bytes.data() + start, room);
        if (count < 0) return UnpackFailure(count);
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
    const char kind = static_cast<char>(UpperCaseLetter(static_cast<uint8_t>(fileName[dot + 1])));
    return (kind == 'Z' || kind == 'L' || kind == '7') && IsDigit(fileName[dot + 2]) &&
           IsDigit(fileName[dot + 3]);
}

uint16_t ReadArchiveMember(std::span<const uint8_t> bytes, std::string_view baseName, std::size_t wanted,
                           ArchiveMember& member) {
    member = ArchiveMember{};
    ArchiveReading reading(archive_read_new());
    if (!reading) return StatusNotEnoughMemory;
    archive_read_support_format_zip(reading.get());
    archive_read_support_format_lha(reading.get());
    archive_read_support_format_7zip(reading.get());
    if (archive_read_open_memory(reading.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
        return StatusArchiveDamaged;
    }
    Unpacking unpacking{reading.get()};
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reading.get(), &entry);
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return StatusArchiveDamaged;
        const char* path = archive_entry_pathname(entry);
        const bool wantedName = archive_entry_filetype(entry) == AE_IFREG && path != nullptr &&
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
