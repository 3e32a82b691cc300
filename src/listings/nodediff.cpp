#include "listings/nodediff.h"

#include <array>
#include <optional>

#include "console/console.h"
#include "console/letters.h"
#include "console/memory_reserve.h"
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

// A text taken a line at a time, each line with its line end; a last line without one counts too.
// Nothing is gathered per line, so that a text of millions of empty lines costs no more than its bytes.
struct Lines {
    std::string_view rest;

    bool next(std::string_view& line) {
        if (rest.empty()) return false;
        const std::size_t end = rest.find('\n');
        const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
        line = rest.substr(0, length);
        rest.remove_prefix(length);
        return true;
    }
};

// Takes the break key and the ending signals every so many bytes walked, as a long load does.
struct Progress {
    static constexpr std::size_t CheckEvery = 64 * 1024;
    std::size_t sinceCheck = 0;

    void walked(std::size_t bytes) {
        sinceCheck += bytes;
        if (sinceCheck < CheckEvery) return;
        sinceCheck = 0;
        CheckInterruptions();
    }
};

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
    const std::optional<uint32_t> count = DecimalNumber(line.substr(1));
    command.count = count.value_or(0);
    return command.count > 0;
}

// Runs the commands over the list's lines; false when they do not fit it. The result has room for
// every line of both texts, so that it never grows.
bool RunCommands(Lines list, Lines diff, std::vector<uint8_t>& result) {
    Progress progress;
    std::string_view line;
    while (diff.next(line)) {
        progress.walked(line.size());
        Command command;
        if (!ParseCommand(line, command)) return false;
        for (std::size_t n = 0; n < command.count; ++n) {
            Lines& from = command.letter == 'A' ? diff : list;
            if (!from.next(line)) return false;
            progress.walked(line.size());
            if (command.letter != 'D') result.insert(result.end(), line.begin(), line.end());
        }
    }
    return list.rest.empty();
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
    const std::optional<uint32_t> value =
        DecimalNumber(firstLine.substr(firstLine.size() - digits), UINT16_MAX);
    if (!value) return false;
    crc = static_cast<uint16_t>(*value);
    return true;
}

uint16_t ApplyNodediff(std::string_view list, std::string_view diff, std::vector<uint8_t>& result) {
    const Lines listLines{TextPart(list)};
    Lines diffLines{TextPart(diff)};
    // The first line of the list is the first the commands work on; the difference's only names it.
    Lines listStart = listLines;
    std::string_view listFirst;
    std::string_view diffFirst;
    if (!listStart.next(listFirst) || !diffLines.next(diffFirst) ||
        WithoutLineEnd(listFirst) != WithoutLineEnd(diffFirst)) {
        return StatusDiffDoesNotFit;
    }
    result.clear();
    // Every line of the result is one of the list's or one of the difference's, each taken once.
    if (!RoomFor(result, listLines.rest.size() + diffLines.rest.size())) return StatusNotEnoughMemory;
    if (!RunCommands(listLines, diffLines, result)) return StatusDiffDoesNotFit;
    const std::string_view text(reinterpret_cast<const char*>(result.data()), result.size());
    uint16_t carried = 0;
    if (!HeaderCrc(text.substr(0, text.find('\n')), carried) || carried != NodelistCrc(text)) {
        return StatusDiffWrongCrc;
    }
    return StatusSuccess;
}

}  // namespace quorvix
