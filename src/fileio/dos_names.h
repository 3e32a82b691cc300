// Names in the current directory as a DOS program sees them: they match without regard to letter case
// (an exact match first), and a directory search takes DOS wildcards and attribute masks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix {

// The entries of the current directory in name order, "." and ".." left out; the status of the read.
uint16_t ListDirectory(std::vector<std::string>& names);

// True when the name is one entry of the current directory: no "/", "\\" or NUL (on Windows no ":"
// either, which names a drive or a file's stream), and neither "." nor "..".
bool IsPlainName(std::string_view name);
// The directory entry that a DOS program means by the name: the name itself when it exists, else the
// first entry that matches it without regard to letter case, else the name as given.
std::string HostName(const std::string& name);

// Directory search in the current directory by a DOS wildcard pattern ("*", "?") and attribute mask.
struct FindState {
    std::vector<std::string> names;  // the matches not yet delivered
    std::size_t next = 0;
};
// Every entry of the current directory but "." and ".." whose name matches the pattern without regard
// to letter case ("*" any run of characters, "?" one) takes part, in name order; directories (0x10)
// and hidden entries (0x02: a leading ".", or the host's hidden attribute) only when the mask holds
// their bit, and so do system entries (0x04: the host's system attribute, or on POSIX whatever is
// neither a file nor a directory).
// 0 with the first match in name; 2 when nothing matches; 3 for a pattern holding a path; otherwise
// the status of the failed directory read.
uint16_t FindFirst(std::string_view pattern, uint8_t attributeMask, FindState& state, std::string& name);
// 0 with the next match in name; 18 when none is left.
uint16_t FindNext(FindState& state, std::string& name);
// The year (in local time) of the last change of the entry that matches the name as OpenForReading
// finds it; the status of the look-up.
uint16_t ModificationYear(std::string_view name, int& year);
// True when the name matches the DOS wildcard pattern without regard to letter case.
bool MatchesPattern(std::string_view pattern, std::string_view name);

}  // namespace quorvix
