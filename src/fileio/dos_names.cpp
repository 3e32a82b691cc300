#include "fileio/dos_names.h"

#include <algorithm>
#include <ctime>

#include "console/letters.h"
#include "fileio/file_faults.h"
#include "fileio/host_files.h"

namespace quorvix {

namespace {

constexpr uint8_t AttributeHidden = 0x02;
constexpr uint8_t AttributeSystem = 0x04;
constexpr uint8_t AttributeDirectory = 0x10;

// True when the mask lets an entry of this kind take part in a search.
bool AllowedByMask(const std::string& name, uint8_t attributeMask) {
    uint8_t attributes = host::Attributes(name);
    if (name[0] == '.') attributes |= AttributeHidden;
    constexpr uint8_t exclusive = AttributeHidden | AttributeSystem | AttributeDirectory;
    return (attributes & exclusive & ~attributeMask) == 0;
}

}  // namespace

// The entries of the current directory in name order, "." and ".." left out; the status of the read.
uint16_t ListDirectory(std::vector<std::string>& names) {
    if (const host::Error error = host::ListNames("", names)) {
        names.clear();
        return StatusFromHostError(error, FileOp::Find);
    }
    std::sort(names.begin(), names.end());
    return StatusSuccess;
}

bool IsPlainName(std::string_view name) {
    if (name == "." || name == "..") return false;
    if (name.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos) return false;
    return name.find_first_of(host::PathSeparators) == std::string_view::npos;
}

std::string HostName(const std::string& name) {
    return host::EntryName("", name);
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
    std::time_t modified = 0;
    if (const host::Error error = host::ModificationTime(HostName(std::string(name)), modified)) {
        return StatusFromHostError(error, FileOp::Find);
    }
    std::tm local{};
    if (!host::LocalTime(modified, local)) return StatusInvalidFormat;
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
