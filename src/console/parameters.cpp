#include "console/parameters.h"

#include <array>
#include <cstdint>

namespace quorvix {

namespace {

constexpr std::size_t ParameterCount = 9;
// As deep as curses' stack: a push beyond it is dropped, a pop of the empty stack gives 0.
constexpr int StackDepth = 20;
// A wider field is taken for a mistake, and printed as if no flags, width or precision were given.
constexpr int WidestField = 10000;

// Arithmetic on the stack wraps around as the machine's does, never undefined.
int Wrapped(int64_t value) {
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

struct Machine {
    std::array<int, ParameterCount> parameters{};
    std::array<int, StackDepth> stack{};
    int depth = 0;
    std::array<int, 26> dynamicVariables{};
    std::array<int, 26> staticVariables{};
    bool incremented = false;

    void push(int value) {
        if (depth < StackDepth) stack[depth++] = value;
    }
    int pop() { return depth > 0 ? stack[--depth] : 0; }
};

// A printf field: %[[:]flags][width[.precision]], before d, o, x, X or s.
struct Field {
    bool left = false;       // '-', which needs ':' before it so as not to be taken for %-
    bool alternate = false;  // '#'
    bool space = false;      // ' '
    bool zeros = false;      // a 0 before the width
    int width = 0;
    int precision = -1;  // none given
    // A flag after the width or precision: printf cannot read such a field. It prints what it read
    // before that flag, the flag and the rest as they stand (curses hands it the field as written).
    bool misplacedFlag = false;
    std::string printed;
};

// What printf prints of a field it read up to a flag it did not expect there.
std::string FieldAsRead(const Field& field, bool dot, int value) {
    std::string text = "%";
    if (field.alternate) text += '#';
    if (field.space) text += ' ';
    if (field.left) text += '-';
    if (field.zeros && !field.left) text += '0';
    const int width = dot ? field.width : value;
    if (width != 0) text += std::to_string(width);
    if (dot) text += "." + std::to_string(value);
    return text;
}

// Reads the field from `at` up to the character that ends it, which is left for the caller.
Field ReadField(std::string_view text, std::size_t& at) {
    Field field;
    bool allowMinus = false;
    bool dot = false;
    bool tooWide = false;
    int value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ':') {
            allowMinus = true;
            continue;
        }
        const bool flag = c == '#' || c == ' ' || (c == '-' && allowMinus);
        const bool digit = c >= '0' && c <= '9';
        if (!flag && !digit && c != '.') break;
        if (flag && (dot || value > 0) && !field.misplacedFlag) {
            field.misplacedFlag = true;
            field.printed = FieldAsRead(field, dot, value);
        }
        if (field.misplacedFlag) field.printed += c;
        if (c == '.') {
            tooWide = tooWide || dot;
            if (!dot) field.width = value;
            dot = true;
            value = 0;
        } else if (flag) {
            (c == '#' ? field.alternate : c == ' ' ? field.space : field.left) = true;
        } else {
            if (c == '0' && value == 0 && !dot) field.zeros = true;
            if (!tooWide) value = value * 10 + (c - '0');
            tooWide = tooWide || value > WidestField;
        }
    }
    if (tooWide) return Field{};
    (dot ? field.precision : field.width) = value;
    return field;
}

std::string Padded(std::string text, const Field& field, std::size_t zerosAfter) {
    if (static_cast<int>(text.size()) >= field.width) return text;
    const std::size_t missing = static_cast<std::size_t>(field.width) - text.size();
    if (field.left) return text + std::string(missing, ' ');
    if (field.zeros && zerosAfter != std::string::npos) return text.insert(zerosAfter, missing, '0');
    return std::string(missing, ' ') + text;
}

// printf's %d, %o, %x and %X of an int.
std::string Number(int value, char conversion, const Field& field) {
    const bool isSigned = conversion == 'd';
    const bool negative = isSigned && value < 0;
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (negative) magnitude = 0u - magnitude;
    const unsigned base = conversion == 'd' ? 10 : conversion == 'o' ? 8 : 16;
    const char* digitsOf = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digits;
    for (uint32_t rest = magnitude; rest != 0; rest /= base)
        digits.insert(digits.begin(), digitsOf[rest % base]);
    if (field.precision < 0 && digits.empty()) digits = "0";
    if (static_cast<int>(digits.size()) < field.precision) {
        digits.insert(0, static_cast<std::size_t>(field.precision) - digits.size(), '0');
    }
    std::string prefix;
    if (negative) {
        prefix = "-";
    } else if (isSigned && field.space) {
        prefix = " ";
    } else if (field.alternate && base == 16 && magnitude != 0) {
        prefix = conversion == 'X' ? "0X" : "0x";
    }
    if (field.alternate && base == 8 && (digits.empty() || digits[0] != '0')) digits.insert(0, "0");
    // A precision pads with zeros itself, and the 0 flag then gives way to spaces.
    return Padded(prefix + digits, field, field.precision < 0 ? prefix.size() : std::string::npos);
}

// From just after a %t whose condition failed, or a %e whose branch was taken: to the %e (for a %t)
// or %; that closes this level, stepping over nested %? ... %;. `at` is left on its e or ;.
void SkipBranch(std::string_view text, std::size_t& at, bool stopAtElse) {
    int level = 0;
    for (; at < text.size(); ++at) {
        if (text[at] != '%') continue;
        if (++at >= text.size()) return;
        if (text[at] == '?') {
            ++level;
        } else if (text[at] == ';') {
            if (level == 0) return;
            --level;
        } else if (text[at] == 'e' && stopAtElse && level == 0) {
            return;
        }
    }
}

int* Variable(Machine& machine, char name) {
    if (name >= 'a' && name <= 'z') return &machine.dynamicVariables[name - 'a'];
    if (name >= 'A' && name <= 'Z') return &machine.staticVariables[name - 'A'];
    return nullptr;
}

int Operate(char operation, int x, int y) {
    switch (operation) {
        case '+':
            return Wrapped(int64_t{x} + y);
        case '-':
            return Wrapped(int64_t{x} - y);
        case '*':
            return Wrapped(int64_t{x} * y);
        case '/':
            return y == 0 ? 0 : Wrapped(int64_t{x} / y);
        case 'm':
            return y == 0 ? 0 : Wrapped(int64_t{x} % y);
        case '&':
            return x & y;
        case '|':
            return x | y;
        case '^':
            return x ^ y;
        case '=':
            return x == y;
        case '<':
            return x < y;
        case '>':
            return x > y;
        case 'A':
            return x != 0 && y != 0;
        default:
            return x != 0 || y != 0;  // 'O'
    }
}

constexpr std::string_view BinaryOperations = "+-*/m&|^=<>AO";

}  // namespace

std::string ExpandParameters(std::string_view capability, std::span<const int> parameters) {
    Machine machine;
    for (std::size_t i = 0; i < parameters.size() && i < ParameterCount; ++i)
        machine.parameters[i] = parameters[i];
    std::string out;
    const std::string_view text = capability;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            out += text[at];
            continue;
        }
        ++at;
        const Field field = ReadField(text, at);
        if (at >= text.size()) break;
        const char operation = text[at];
        // The character after %p, %P, %g or %', which the operation takes with it.
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        switch (operation) {
            case '%':
                out += '%';
                break;
            case 'd':
            case 'o':
            case 'x':
            case 'X': {
                const int value = machine.pop();
                out += field.misplacedFlag ? field.printed + operation : Number(value, operation, field);
                break;
            }
            case 's':
                machine.pop();
                out += field.misplacedFlag ? field.printed + operation : Padded({}, field, std::string::npos);
                break;
            case 'l':
                machine.pop();
                machine.push(0);
                break;
            case 'c': {
                // A NUL would end the text for a C caller; terminals take 0200 for it, as curses sends it.
                const auto byte = static_cast<unsigned char>(machine.pop());
                out += static_cast<char>(byte == 0 ? 0200 : byte);
                break;
            }
            case 'p':
                if (next >= '1' && next <= '9') machine.push(machine.parameters[next - '1']);
                ++at;
                break;
            case 'P':
                if (int* variable = Variable(machine, next)) *variable = machine.pop();
                ++at;
                break;
            case 'g':
                if (int* variable = Variable(machine, next)) machine.push(*variable);
                ++at;
                break;
            case '\'':
                // The closing quote is taken as read, whatever the character there.
                machine.push(static_cast<unsigned char>(next));
                at += 2;
                break;
            case '{': {
                int64_t number = 0;
                for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
                    number = Wrapped(number * 10 + (text[at] - '0'));
                }
                machine.push(static_cast<int>(number));
                break;  // `at` is on the closing brace, or whatever stands there
            }
            case '!':
                machine.push(machine.pop() == 0);
                break;
            case '~':
                machine.push(~machine.pop());
                break;
            case 'i':
                if (!machine.incremented) {
                    machine.incremented = true;
                    machine.parameters[0] = Wrapped(int64_t{machine.parameters[0]} + 1);
                    machine.parameters[1] = Wrapped(int64_t{machine.parameters[1]} + 1);
                }
                break;
            case 't':
                if (machine.pop() == 0) {
                    ++at;
                    SkipBranch(text, at, true);
                }
                break;
            case 'e':
                ++at;
                SkipBranch(text, at, false);
                break;
            default:
                if (BinaryOperations.find(operation) != std::string_view::npos) {
                    const int y = machine.pop();
                    const int x = machine.pop();
                    machine.push(Operate(operation, x, y));
                }
                break;  // %? and %; mark places only; an unknown operation does nothing
        }
    }
    return out;
}

}  // namespace quorvix
