#include "fileio/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "console/letters.h"
#include "fileio/file_faults.h"

namespace quorvix {

namespace {

constexpr uint8_t AttributeHidden = 0x02;
constexpr uint8_t AttributeSystem = 0x04;
constexpr uint8_t AttributeDirectory = 0x10;


// True when the mask lets an entry of this kind take part in a search.
bool AllowedByMask(const std::string& name, uint8_t attributeMask) {
    uint8_t attributes = name[0] == '.' ? AttributeHidden : 0;
    struct stat info;
    if (stat(name.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            attributes |= AttributeDirectory;
        } else if (!S_ISREG(info.st_mode)) {
            attributes |= AttributeSystem;
        }
    }
    constexpr uint8_t exclusive = AttributeHidden | AttributeSystem | AttributeDirectory;
    return (attributes & exclusive & ~attributeMask) == 0;
}

}  // namespace

// The entries of the current directory in name order, "." and ".." left out; the status of the read.
uint16_t ListDirectory(std::vector<std::string>& names) {
    names.clear();
    DIR* directory = opendir(".");
    if (directory == nullptr) return StatusFromErrno(errno, FileOp::Find);
    errno = 0;
    while (const dirent* entry = readdir(directory)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    const int error = errno;
    closedir(directory);
    if (error != 0) return StatusFromErrno(error, FileOp::Find);
    std::sort(names.begin(), names.end());
    return StatusSuccess;
}

bool IsPlainName(std::string_view name) {
    if (name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string HostName(const std::string& name) {
    struct stat info;
    if (lstat(name.c_str(), &info) == 0 || errno != ENOENT) return name;
    std::vector<std::string> names;
    if (ListDirectory(names) != 0) return name;
    for (const std::string& candidate : names) {
        if (SameIgnoringCase(candidate, name)) return candidate;
    }
    return name;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    // As on DOS, an extension of "*" also matches a name without one: "QUORLIST.*" finds QUORLIST.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos) {
        pattern.remove_suffix(2);
    }
    // Iterative matching with one back-track point for the last "*": linear in practice.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || UpperCase(pattern[p]) == UpperCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

uint16_t ModificationYear(std::string_view name, int& year) {
    struct stat info;
    if (stat(HostName(std::string(name)).c_str(), &info) != 0) return StatusFromErrno(errno, FileOp::Find);
    struct tm local;
    if (localtime_r(&info.st_mtime, &local) == nullptr) return StatusInvalidFormat;
    year = local.tm_year + 1900;
    return StatusSuccess;
}

uint16_t FindFirst(std::string_view pattern, uint8_t attributeMask, FindState& state, std::string& name) {
    state = FindState{};
    if (const uint16_t status = InjectedFault(FileOp::Find)) return status;
    if (!IsPlainName(pattern)) return StatusPathNotFound;
    std::vector<std::string> entries;
    if (const uint16_t status = ListDirectory(entries)) return status;
    for (std::string& entry : entries) {
        if (MatchesPattern(pattern, entry) && AllowedByMask(entry, attributeMask)) {
            state.names.push_back(std::move(entry));
        }
    }
    if (state.names.empty()) return StatusFileNotFound;
    name = state.names[state.next++];
    return StatusSuccess;
}

uint16_t FindNext(FindState& state, std::string& name) {
    if (const uint16_t status = InjectedFault(FileOp::Find)) return status;
    if (state.next >= state.names.size()) return StatusNoMoreFiles;
    name = state.names[state.next++];
    return StatusSuccess;
}

}  // namespace quorvix
