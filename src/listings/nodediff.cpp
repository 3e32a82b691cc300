#include "listings/nodediff.h"

#include <array>
#include <vector>

#include "fileio/files.h"

namespace quorvix {

namespace {

constexpr std::array<uint16_t, 256> CrcTable = [] {
    std::array<uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1;
        table[byte] = static_cast<uint16_t>(crc);
    }
    return table;
}();

// The text up to its first Ctrl-Z: a DOS text file ends there.
std::string_view TextPart(std::string_view text) {
    return text.substr(0, text.find(static_cast<char>(CtrlZ)));
}

// The lines of a text, each with its line end; a last line without one counts too.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

struct Command {
    char letter = 0;
    std::size_t count = 0;
};

// "A", "C" or "D" and a decimal number greater than zero, nothing else.
bool ParseCommand(std::string_view line, Command& command) {
    line = WithoutLineEnd(line);
    constexpr std::size_t longestNumber = 9;
    if (line.size() < 2 || line.size() > 1 + longestNumber) return false;
    command.letter = line[0];
    if (command.letter != 'A' && command.letter != 'C' && command.letter != 'D') return false;
    command.count = 0;
    for (char c : line.substr(1)) {
        if (c < '0' || c > '9') return false;
        command.count = command.count * 10 + static_cast<std::size_t>(c - '0');
    }
    return command.count > 0;
}

// Runs the commands over the list's lines; false when they do not fit it.
bool RunCommands(const std::vector<std::string_view>& listLines,
                 const std::vector<std::string_view>& diffLines, std::string& result) {
    std::size_t from = 0;  // the next line of the list
    for (std::size_t at = 1; at < diffLines.size();) {
        Command command;
        if (!ParseCommand(diffLines[at++], command)) return false;
        if (command.letter == 'A') {
            if (command.count > diffLines.size() - at) return false;
            for (std::size_t n = 0; n < command.count; ++n) result.append(diffLines[at++]);
            continue;
        }
        if (command.count > listLines.size() - from) return false;
        if (command.letter == 'C') {
            for (std::size_t n = 0; n < command.count; ++n) result.append(listLines[from + n]);
        }
        from += command.count;
    }
    return from == listLines.size();
}

}  // namespace

uint16_t NodelistCrc(std::string_view text) {
    text = TextPart(text);
    const std::size_t firstEnd = text.find('\n');
    if (firstEnd == std::string_view::npos) return 0;
    uint16_t crc = 0;
    for (char c : text.substr(firstEnd + 1)) {
        crc = static_cast<uint16_t>((crc << 8) ^ CrcTable[((crc >> 8) ^ static_cast<uint8_t>(c)) & 0xFF]);
    }
    return crc;
}

bool HeaderCrc(std::string_view firstLine, uint16_t& crc) {
    firstLine = WithoutLineEnd(firstLine);
    constexpr std::size_t digits = 5;
    if (firstLine.size() < digits + 2 || firstLine.substr(firstLine.size() - digits - 2, 2) != ": ") {
        return false;
    }
    unsigned value = 0;
    for (char c : firstLine.substr(firstLine.size() - digits)) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0xFFFF) return false;
    crc = static_cast<uint16_t>(value);
    return true;
}

uint16_t ApplyNodediff(std::string_view list, std::string_view diff, std::string& result) {
    const std::vector<std::string_view> listLines = SplitLines(TextPart(list));
    const std::vector<std::string_view> diffLines = SplitLines(TextPart(diff));
    if (listLines.empty() || diffLines.empty() ||
        WithoutLineEnd(listLines[0]) != WithoutLineEnd(diffLines[0])) {
        return StatusDiffDoesNotFit;
    }
    result.clear();
    result.reserve(list.size() + diff.size());
    if (!RunCommands(listLines, diffLines, result)) return StatusDiffDoesNotFit;
    uint16_t carried = 0;
    if (!HeaderCrc(std::string_view(result).substr(0, result.find('\n')), carried) ||
        carried != NodelistCrc(result)) {
        return StatusDiffWrongCrc;
    }
    return StatusSuccess;
}

}  // namespace quorvix
