// Nodelists as networks ship them: packed in a ZIP, LHA or 7-Zip archive, read in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix {

// The most that an archive, a nodelist or a difference may take, and the most that is unpacked to reach
// and to read a list inside an archive: half a million systems, as many as the browser is made to page
// through quickly, at the longest lines their entries keep (some 440 characters), and a thousand times
// a real list. Tests lower it.
inline std::size_t ArchiveLimit = std::size_t{256} << 20;

// The shared library that archives are unpacked with, loaded when the first archive is met (on Windows
// also by this name with "lib" in front). Tests name one that is not there.
#ifdef _WIN32
inline const char* ArchiveLibraryName = "archive.dll";
#else
inline const char* ArchiveLibraryName = "libarchive.so.13";
#endif

// True for the names of archived lists and differences: an extension of three characters, "Z" (ZIP),
// "L" (LHA) or "7" (7-Zip) in either case and then two digits, the last two of the day. No day of the
// year is 700 or more, so a 7nn extension is always an archive.
bool IsArchiveName(std::string_view fileName);

struct ArchiveMember {
    std::string name;            // as the archive names it, folders left out
    uint16_t day = 0;            // the number of its extension
    std::vector<uint8_t> bytes;  // its first characters, or all of them
    bool whole = false;          // bytes holds all of it
};

// Finds the first file in the archive named baseName "." and one to three digits (without regard to
// letter case, in any folder of the archive) and gives up to wanted bytes of it (at most
// ArchiveLimit, when all of it must fit). StatusArchiveDamaged when the bytes are no archive of these
// kinds, cannot be unpacked, or hold no such file; StatusTooLarge when reaching it, or reading all of
// it, would unpack more than ArchiveLimit; StatusNotEnoughMemory when the memory for its bytes, for
// unpacking or for loading ArchiveLibraryName cannot be had; StatusArchiveLibraryMissing when that
// library cannot be loaded for another reason.
uint16_t ReadArchiveMember(std::span<const uint8_t> archive, std::string_view baseName, std::size_t wanted,
                           ArchiveMember& member);

}  // namespace quorvix
