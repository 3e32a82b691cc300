/*
 * Checks ExpandParameters against a table of capability strings, each with its parameters and the
 * exact bytes expected. Every row of Cases becomes one test, named from its description. On
 * systems other than Windows the row is then put to tiparm as well, provided that FitForTiparm
 * finds the string comparable, so the table's expectations are themselves held against curses. A
 * row can opt out of that second step through askTiparm.
 */
#include "console/parameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/tiparm_comparison.h"

#ifndef _WIN32
// Last, because term.h defines a macro for every capability name.
#include <curses.h>
#include <term.h>
#endif

namespace quorvix {
namespace {

// One row of the table. The first four members are given in order in the braces; askTiparm may be
// left out and is then true.
struct Case {
    const char* description;
    std::string capability;
    // At most nine values, because Expand copies them into an array of nine; fewer are fine and
    // leave the rest zero.
    std::vector<int> parameters;
    std::string expected;
    // tiparm divides in C, where the smallest int divided by -1 traps.
    bool askTiparm = true;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Failures then name the row by its description instead of dumping the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.description;
}

class Parameters : public testing::TestWithParam<Case> {};

// Where the system has terminfo, its own expansion must agree with the table.
TEST_P(Parameters, Expand) {
    const Case& c = GetParam();
    EXPECT_EQ(ExpandParameters(c.capability, c.parameters), c.expected) << c.capability;
#ifndef _WIN32
    const std::string capability = test::AsTerminfo(c.capability);
    // A string that tiparm would read differently, or one it must not be given, is settled by the
    // check above alone.
    if (!c.askTiparm || test::FitForTiparm(capability) != test::TiparmFit::Comparable) return;
    // The braces zero the whole array, so parameters a row doesn't give reach tiparm as 0, the
    // value the table expects of ExpandParameters too.
    std::array<int, 9> p{};
    std::copy(c.parameters.begin(), c.parameters.end(), p.begin());
    const char* theirs = tiparm(capability.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    ASSERT_NE(theirs, nullptr);
    // Compared with the expected text, not with what ExpandParameters returned: a failure here
    // means that the table and curses disagree, whatever our own expansion did.
    EXPECT_TRUE(test::SameAsTiparm(c.expected, theirs)) << "tiparm gives " << testing::PrintToString(theirs);
#endif
}

// Pushes 21 ones and prints 21 numbers. The stack keeps twenty, so the first twenty prints give 1
// and the last finds it empty and gives 0. It must stay above Cases, which copies it during static
// initialisation, in order of definition.
const std::string TwentyOnePushes = [] {
    std::string pushes;
    for (int i = 0; i < 21; ++i) pushes += "%{1}";
    for (int i = 0; i < 21; ++i) pushes += "%d";
    return pushes;
}();

// Rows can be traced by hand. Sixteen colours with 12: 12 < 8 fails, 12 < 16 holds, so 9 is
// written and then 12 - 8 = 4, giving 94. Direct colour with 0x123456: dividing by 65536 gives 18,
// dividing by 256 and keeping the low byte gives 52, and the low byte alone is 86. The scaled
// colour 40 is 40 * 255 / 1000 = 10 in whole numbers, printed as 0a.
const Case Cases[] = {
    // What terminals' descriptions use.
    {"Cursor address counting from one", "\x1b[%i%p1%d;%p2%dH", {4, 9}, "\x1b[5;10H"},
    {"The increment applies once", "%i%i%p1%d,%p2%d", {1, 1}, "2,2"},
    {"Eight colours", "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", {3}, "\x1b[33m"},
    {"Sixteen colours",
     "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
     {12},
     "\x1b[94m"},
    {"256 colours",
     "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
     {200},
     "\x1b[38;5;200m"},
    {"Direct colour",
     "\x1b[38:2::%p1%{65536}%/%d:%p1%{256}%/%{255}%&%d:%p1%{255}%&%dm",
     {0x123456},
     "\x1b[38:2::18:52:86m"},
    {"Colour scaled to two hex digits",
     "rgb:%p1%{255}%*%{1000}%/%2.2X/%p2%{255}%*%{1000}%/%2.2x",
     {1000, 40},
     "rgb:FF/0a"},
    {"Repeat a character", "%p1%c\x1b[%p2%{1}%-%db", {'x', 5}, "x\x1b[4b"},
    {"Padding stays as written", "\x1b[%p1%dM$<5*>", {2}, "\x1b[2M$<5*>"},
    {"Nine flags", "%?%p9%tA%eB%;%?%p1%p3%|%t;7%;", {0, 0, 1, 0, 0, 0, 0, 0, 1}, "A;7"},
    // printf's fields.
    {"Two digits", "%p1%2d|%p2%2d", {5, 123}, " 5|123"},
    {"Three digits", "%p1%3d|%p1%03d|%p1%02d", {7}, "  7|007|07"},
    {"Negative numbers", "%p1%d|%p1%03d|%p1%x", {-5}, "-5|-05|fffffffb"},
    {"Octal and hex, alternate forms",
     "%p1%o|%p1%#o|%p1%x|%p1%#x|%p1%#X|%p2%#x",
     {8, 0},
     "10|010|8|0x8|0X8|0"},
    {"Left-justified after a colon", "%p1%:-4d|%p1%:-#4x|", {7}, "7   |0x7 |"},
    {"A space for the sign", "%p1% d|%p2% d|%p1% x", {7, -7}, " 7|-7|7"},
    {"Precision", "%p1%.3d|%p2%.0d|%p2%.0o|%p1%5.2d|%p1%05.2d", {7, 0}, "007|||   07|   07"},
    {"Zeros with the alternate form", "%p1%#06x", {255}, "0x00ff"},
    {"A flag after the width is printed as printf read it",
     "%p1%5#d|%p1%.2 d|%p1%. d|%p1%0#5 d|%p1%:-0#5 d|%p1%5##s",
     {5},
     "%5#d|%.2 d|%.0 d|%#05 d|%#-5 d|%5##s"},
    {"A field too wide is dropped", "%p1%10001d|%p1%1.2.3d", {5}, "5|5"},
    {"A minus without a colon subtracts", "%p1%p2%-%d", {9, 4}, "5"},
    // The stack, constants, variables and arithmetic.
    {"Char constants", "%'A'%c%'a'%'b'%<%d", {}, "A1"},
    {"Integer constants", "%{10}%{3}%-%d|%{10}%{3}%/%d|%{10}%{3}%m%d|%{6}%{7}%*%d", {}, "7|3|1|42"},
    {"Division by zero gives zero", "%{7}%{0}%/%d|%{7}%{0}%m%d", {}, "0|0"},
    {"Arithmetic wraps around", "%{2147483647}%{1}%+%d|%{4294967295}%{2}%*%d", {}, "-2147483648|-2"},
    {"The smallest number divided by -1", "%{2147483647}%{1}%+%{0}%{1}%-%/%d", {}, "-2147483648", false},
    {"Bit operations", "%{12}%{10}%&%d|%{12}%{10}%|%d|%{12}%{10}%^%d|%{0}%~%d", {}, "8|14|6|-1"},
    {"Logical operations", "%{0}%!%d%{5}%!%d%{1}%{0}%A%d%{1}%{0}%O%d%{3}%{3}%=%d%{2}%{3}%>%d", {}, "100110"},
    {"Dynamic variables", "%p1%Pa%p2%Pb%gb%ga%-%d|%gz%d", {3, 10}, "7|0"},
    {"Static variables", "%{4}%PZ%gZ%d", {}, "4"},
    {"The empty stack gives zero", "%d|%p1%d%d", {5}, "0|50"},
    {"The stack holds twenty", TwentyOnePushes, {}, "111111111111111111110"},
    {"Parameters not given are zero", "%p3%d|%p9%d", {1, 2}, "0|0"},
    {"Parameter nine", "%p9%d", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "9"},
    {"No parameter zero or ten", "%p0%d%pA%d", {5}, "00"},
    // Conditionals.
    {"Then", "%?%p1%tyes%eno%;!", {1}, "yes!"},
    {"Else", "%?%p1%tyes%eno%;!", {0}, "no!"},
    {"Else-if chain", "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;", {2}, "two"},
    {"Nested, inner else", "%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 0}, "B"},
    {"Nested, outer else", "%?%p1%t%?%p2%tA%eB%;%eC%;", {0, 1}, "C"},
    {"No else", "[%?%p1%tX%;]", {0}, "[]"},
    // Numbers only: text prints empty.
    {"Text of a number", "%{5}%s|%{5}%3s|%{5}%l%d", {}, "|   |0"},
    // What curses makes of the rest.
    {"A NUL character is sent as 0200", "%p1%c", {0}, "\200"},
    {"A character is its value's low byte", "%p1%c", {0x141}, "A"},
    {"Percent", "100%%", {}, "100%"},
    {"An unknown operation does nothing", "%z%p1%d", {5}, "5"},
    {"A lone percent at the end", "ab%", {}, "ab"},
    {"Cut short after %p", "x%p", {}, "x"},
    {"A constant's closing brace is taken as read", "%{12x%d", {}, "12"},
    {"A char constant's closing quote is taken as read", "%'ab%c", {}, "a"},
};

INSTANTIATE_TEST_SUITE_P(Table, Parameters, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names and refuses duplicates, so two descriptions must not come out
                             // as the same name.
                             return test::CaseName(info.param.description);
                         });

}  // namespace
}  // namespace quorvix
