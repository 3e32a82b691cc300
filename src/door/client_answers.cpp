#include "door/client_answers.h"

#include <vector>

namespace quorvix {

namespace {

constexpr char Esc = '\x1b';
// Longer than any answer taken here; a longer sequence is no answer.
constexpr std::size_t LongestAnswer = 48;
constexpr std::string_view CTermName = "67;84;101;114;109";  // "CTerm" in ASCII codes
constexpr int BackarrowMode = 67;

bool Awaiting(const ClientAnswers& answers) {
    return answers.awaitingPosition || answers.awaitingAttributes || answers.awaitingBackarrow;
}

// A control sequence: ESC [, the parameter bytes, the intermediate bytes and the final byte.
struct Sequence {
    std::string_view parameters;
    std::string_view intermediates;
    char final = 0;
    std::size_t length = 0;  // 0: not finished yet; without an invalid final byte
    bool valid = false;
};

Sequence ReadSequence(std::string_view bytes) {
    Sequence sequence;
    std::size_t at = 2;
    while (at < bytes.size() && bytes[at] >= 0x30 && bytes[at] <= 0x3F) ++at;
    sequence.parameters = bytes.substr(2, at - 2);
    const std::size_t intermediates = at;
    while (at < bytes.size() && bytes[at] >= 0x20 && bytes[at] <= 0x2F) ++at;
    sequence.intermediates = bytes.substr(intermediates, at - intermediates);
    if (at >= bytes.size()) return sequence;
    sequence.final = bytes[at];
    sequence.valid = sequence.final >= 0x40 && sequence.final <= 0x7E;
    sequence.length = sequence.valid ? at + 1 : at;  // another key's byte cut it short: keep that key
    return sequence;
}

// Plain numbers separated by semicolons; false for anything else or a number past 9999.
bool Numbers(std::string_view text, std::vector<int>& numbers) {
    numbers.assign(1, 0);
    bool digits = false;
    for (const char c : text) {
        if (c == ';') {
            if (!digits) return false;
            numbers.push_back(0);
            digits = false;
        } else if (c >= '0' && c <= '9') {
            numbers.back() = numbers.back() * 10 + (c - '0');
            if (numbers.back() > 9999) return false;
            digits = true;
        } else {
            return false;
        }
    }
    return digits;
}

// The sequence as an awaited answer: taken (true) or left to be keys.
bool TakeAnswer(ClientAnswers& answers, const Sequence& sequence) {
    std::vector<int> numbers;
    const std::string_view parameters = sequence.parameters;
    if (sequence.final == 'R' && answers.awaitingPosition && sequence.intermediates.empty() &&
        Numbers(parameters, numbers) && numbers.size() == 2) {
        answers.row = numbers[0];
        answers.column = numbers[1];
        ++answers.positionTold;
        answers.awaitingPosition = false;
        return true;
    }
    if (sequence.final == 'c' && answers.awaitingAttributes && sequence.intermediates.empty() &&
        !parameters.empty() && (parameters[0] == '?' || parameters[0] == '=')) {
        const std::string_view rest = parameters.substr(1);
        if (parameters[0] == '?') {
            answers.kind = ClientKind::Vt;
        } else if (rest.starts_with(CTermName) &&
                   (rest.size() == CTermName.size() || rest[CTermName.size()] == ';')) {
            answers.kind = ClientKind::CTerm;
        }
        answers.awaitingAttributes = false;
        return true;
    }
    if (sequence.final == 'y' && answers.awaitingBackarrow && sequence.intermediates == "$" &&
        parameters.starts_with("?") && Numbers(parameters.substr(1), numbers) && numbers.size() == 2 &&
        numbers[0] == BackarrowMode) {
        answers.backarrowMode = numbers[1];
        answers.awaitingBackarrow = false;
        return true;
    }
    return false;
}

}  // namespace

void TakeAnswers(ClientAnswers& answers, std::string_view bytes, std::string& keys) {
    std::string text = std::move(answers.held);
    answers.held.clear();
    text.append(bytes);
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t escape = Awaiting(answers) ? rest.find(Esc) : std::string_view::npos;
        if (escape == std::string_view::npos) {
            keys.append(rest);
            return;
        }
        keys.append(rest.substr(0, escape));
        rest.remove_prefix(escape);
        if (rest.size() == 1) {
            answers.held = std::string(rest);
            return;
        }
        if (rest[1] != '[') {
            keys += Esc;
            rest.remove_prefix(1);
            continue;
        }
        const Sequence sequence = ReadSequence(rest);
        if (sequence.length == 0) {
            if (rest.size() < LongestAnswer) {
                answers.held = std::string(rest);
            } else {
                keys.append(rest);
            }
            return;
        }
        const bool answer =
            sequence.valid && sequence.length < LongestAnswer && TakeAnswer(answers, sequence);
        if (!answer) keys.append(rest.substr(0, sequence.length));
        rest.remove_prefix(sequence.length);
    }
}

void StopAwaiting(ClientAnswers& answers, std::string& keys) {
    answers.awaitingPosition = answers.awaitingAttributes = answers.awaitingBackarrow = false;
    keys += answers.held;
    answers.held.clear();
}

}  // namespace quorvix
