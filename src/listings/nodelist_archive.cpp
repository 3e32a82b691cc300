#include "listings/nodelist_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>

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

// Unpacks up to wanted bytes of the entry the reading stands at.
uint16_t ReadMemberBytes(archive* reading, std::size_t wanted, ArchiveMember& member) {
    constexpr std::size_t block = 64 * 1024;
    wanted = std::min(wanted, ArchiveLimit);
    member.bytes.clear();
    for (;;) {
        const std::size_t start = member.bytes.size();
        const std::size_t room = std::min(block, wanted + 1 - start);
        member.bytes.resize(start + room);
        const la_ssize_t count = archive_read_data(reading, member.bytes.data() + start, room);
        if (count < 0) return StatusArchiveDamaged;
        member.bytes.resize(start + static_cast<std::size_t>(count));
        if (count == 0) {
            member.whole = true;
            return StatusSuccess;
        }
        if (member.bytes.size() > wanted) {
            member.bytes.resize(wanted);
            return StatusSuccess;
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
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reading.get(), &entry);
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return StatusArchiveDamaged;
        const char* path = archive_entry_pathname(entry);
        if (archive_entry_filetype(entry) != AE_IFREG || path == nullptr) continue;
        if (!MemberDay(path, baseName, member.day)) continue;
        member.name = path;
        member.name.erase(0, member.name.find_last_of("/\\") + 1);
        return ReadMemberBytes(reading.get(), wanted, member);
    }
}

}  // namespace quorvix
