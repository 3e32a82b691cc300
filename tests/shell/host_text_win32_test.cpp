// The Windows command line as the program reads it: split as Windows splits it, each argument in UTF-8
// (main's argv holds the ANSI code page's bytes, in which "é" is no UTF-8 and a letter the code page
// lacks is a "?").
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "shell/host_text.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

struct CommandLineCase {
    const char* name;
    const wchar_t* commandLine;
    std::vector<std::string> arguments;
};

void PrintTo(const CommandLineCase& c, std::ostream* out) {
    *out << c.name;
}

class SplitCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(SplitCommandLineTest, GivesUtf8Arguments) {
    EXPECT_EQ(SplitCommandLine(GetParam().commandLine), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLineTest,
    testing::Values(
        CommandLineCase{"A folder's backslashes stay",
                        L"quorvix.exe --door C:\\BBS\\DOOR32.SYS",
                        {"quorvix.exe", "--door", "C:\\BBS\\DOOR32.SYS"}},
        CommandLineCase{"A program name in quotes with spaces",
                        L"\"C:\\Program Files\\Quorvix\\quorvix.exe\" NOSNOW",
                        {"C:\\Program Files\\Quorvix\\quorvix.exe", "NOSNOW"}},
        CommandLineCase{"Letters beyond the ANSI code page",
                        L"q --door \"C:\\BBS\\D\u00E9sir\u00E9 \u0414\u0432\\DOOR32.SYS\"",
                        {"q", "--door", "C:\\BBS\\D\xC3\xA9sir\xC3\xA9 \xD0\x94\xD0\xB2\\DOOR32.SYS"}},
        CommandLineCase{"A quoted folder ending in a backslash",
                        L"q --door \"D:\\Magicka BBS\\\\\" 3 412",
                        {"q", "--door", "D:\\Magicka BBS\\", "3", "412"}},
        CommandLineCase{"A quoted folder ending in one backslash keeps the quote and what follows",
                        L"q --door \"D:\\Magicka BBS\\\" 3 412",
                        {"q", "--door", "D:\\Magicka BBS\" 3 412"}},
        CommandLineCase{"An escaped quote after a backslash", L"q a\\\\\\\"b", {"q", "a\\\"b"}},
        CommandLineCase{"Quotes inside an argument join its parts", L"q a\"b c\"d", {"q", "ab cd"}},
        CommandLineCase{"An empty argument in quotes", L"q \"\" x", {"q", "", "x"}},
        CommandLineCase{"Tabs and runs of spaces part arguments", L"q\ta   b", {"q", "a", "b"}},
        CommandLineCase{"A character beyond the first plane", L"q \U0001F600", {"q", "\xF0\x9F\x98\x80"}},
        CommandLineCase{
            "A lone surrogate becomes the replacement character", L"q a\xD800z", {"q", "a\xEF\xBF\xBDz"}}),
    [](const testing::TestParamInfo<CommandLineCase>& info) { return test::CaseName(info.param.name); });

// The test's own command line is ASCII, where the runtime's argv and the wide command line agree.
TEST(Utf8ArgumentsTest, ComeFromTheWideCommandLine) {
    std::string stale = "stale";
    char* argv[] = {stale.data(), nullptr};
    int argc = 1;
    char** arguments = Utf8Arguments(argc, argv);
    ASSERT_EQ(argc, __argc);
    for (int index = 0; index < argc; ++index) EXPECT_STREQ(arguments[index], __argv[index]) << index;
    EXPECT_EQ(arguments[argc], nullptr);
}

}  // namespace
}  // namespace quorvix
