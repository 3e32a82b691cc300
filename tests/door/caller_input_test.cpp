#include "door/caller_input.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvix {
namespace {

std::string Normalised(std::string_view bytes) {
    CallerInput input;
    std::string keys;
    NormaliseCallerInput(input, bytes, keys);
    return keys;
}

struct InputCase {
    const char* description;
    std::string bytes;
    std::string keys;
};

TEST(CallerInput, EnterAndBackspaceInEveryFormClientsSend) {
    const InputCase cases[] = {
        {"CR", "a\rb", "a\rb"},
        {"CR LF", "a\r\nb", "a\rb"},
        {"CR NUL", std::string("a\r\0b", 4), "a\rb"},
        {"LF alone", "a\nb", "a\rb"},
        {"two Enters as CR LF", "\r\n\r\n", "\r\r"},
        {"CR CR LF is two Enters", "\r\r\n", "\r\r"},
        {"LF CR is two Enters", "\n\r", "\r\r"},
        {"a NUL not after CR stays", std::string("\0", 1), std::string("\0", 1)},
        {"DEL is Backspace", "ab\x7f", "ab\b"},
        {"BS stays", "ab\b", "ab\b"},
        {"escape sequences pass", "\x1b[A\x1b[K", "\x1b[A\x1b[K"},
        {"high bytes pass", "\x80\xff", "\x80\xff"},
    };
    for (const InputCase& c : cases) EXPECT_EQ(Normalised(c.bytes), c.keys) << c.description;
}

TEST(CallerInput, AnEnterSplitBetweenReadsIsOneEnter) {
    for (const std::string& second : {std::string("\n"), std::string("\0", 1)}) {
        CallerInput input;
        std::string keys;
        NormaliseCallerInput(input, "x\r", keys);
        EXPECT_EQ(keys, "x\r") << "the CR goes out at once, without waiting for what follows";
        NormaliseCallerInput(input, second + "y", keys);
        EXPECT_EQ(keys, "x\ry");
    }
}

}  // namespace
}  // namespace quorvix
