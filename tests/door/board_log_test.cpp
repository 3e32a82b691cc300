#include "door/board_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/test_support.h"

namespace quorvix {
namespace {

TEST(BoardLog, ThePathIsBesideTheDropFile) {
    const std::pair<const char*, const char*> cases[] = {
        {"DOOR32.SYS", "QUORVIX.LOG"},
        {"/sbbs/node2/door32.sys", "/sbbs/node2/QUORVIX.LOG"},
        {"node1/DORINFO1.DEF", "node1/QUORVIX.LOG"},
        {"/DOOR.SYS", "/QUORVIX.LOG"},
#ifdef _WIN32
        {"C:\\BBS\\NODE1\\DOOR32.SYS", "C:\\BBS\\NODE1\\QUORVIX.LOG"},
        {"C:DOOR32.SYS", "C:QUORVIX.LOG"},  // the current folder of drive C
        {"\\\\board\\nodes\\2\\door.sys", "\\\\board\\nodes\\2\\QUORVIX.LOG"},
#endif
    };
    for (const auto& [drop, log] : cases) EXPECT_EQ(BoardLogPath(drop), log) << drop;
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(BoardLog, EachLineIsAppendedWithItsTimeAndProcess) {
    test::ScratchDir scratch;
    std::filesystem::create_directory("node1");
    const std::string drop = (scratch.path() / "node1" / "DOOR32.SYS").string();
    LogToBoard(drop, "first refusal");
    LogToBoard(drop, "second refusal");
    const std::string text = scratch.read("node1/QUORVIX.LOG");
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = LinesOf(text);
    ASSERT_EQ(lines.size(), 2u) << text;
    const std::regex first(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d quorvix\[[1-9]\d*\]: first refusal)");
    const std::regex second(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d quorvix\[[1-9]\d*\]: second refusal)");
    EXPECT_TRUE(std::regex_match(lines[0], first)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], second)) << lines[1];
}

TEST(BoardLog, AFolderInTheLogsPlaceIsLeftAlone) {
    test::ScratchDir scratch;
    std::filesystem::create_directory("QUORVIX.LOG");
    LogToBoard("DOOR32.SYS", "refused");
    EXPECT_TRUE(std::filesystem::is_directory("QUORVIX.LOG"));
    EXPECT_TRUE(std::filesystem::is_empty("QUORVIX.LOG"));
}

TEST(BoardLog, ALinkInTheLogsPlaceIsNeverWrittenThrough) {
    test::ScratchDir scratch;
    scratch.write("victim.txt", "precious");
    std::error_code error;
    std::filesystem::create_symlink("victim.txt", "QUORVIX.LOG", error);
    if (error || !std::filesystem::is_symlink("QUORVIX.LOG")) GTEST_SKIP() << "no symbolic links here";
    LogToBoard("DOOR32.SYS", "refused");
    EXPECT_EQ(scratch.read("victim.txt"), "precious");
}

}  // namespace
}  // namespace quorvix
