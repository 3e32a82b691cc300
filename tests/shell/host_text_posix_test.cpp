// On POSIX the arguments are the locale's bytes as main got them, whatever they are.
#include <gtest/gtest.h>

#include <string>

#include "shell/host_text.h"

namespace quorvix {
namespace {

TEST(Utf8ArgumentsTest, AreMainsOwnOnPosix) {
    std::string program = "quorvix";
    std::string door = "--door";
    std::string latin1 = "/bbs/D\xE9sir\xE9/DOOR32.SYS";
    char* argv[] = {program.data(), door.data(), latin1.data(), nullptr};
    int argc = 3;
    EXPECT_EQ(Utf8Arguments(argc, argv), argv);
    EXPECT_EQ(argc, 3);
    EXPECT_EQ(argv[2], latin1.data());
}

}  // namespace
}  // namespace quorvix
