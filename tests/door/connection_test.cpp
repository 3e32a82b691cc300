/*
 * Runs ParseDoorCommand over a table of argument lists and compares what it gives with the row. An
 * accepted row has its drop file path and socket checked, a refused one its error text. The lists
 * hold what follows the --door switch, not the switch itself.
 */
#include "door/connection.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorvix {
namespace {

struct CommandCase {
    std::vector<std::string_view> arguments;
    bool accepted;
    const char* dropPath;
    bool socketGiven;
    int socket;
    // Compared for refused rows alone; there the other expected fields are fillers.
    const char* error;
};

// Magicka appends the node and the socket to the command it runs, so "--door FOLDER" becomes
// "--door FOLDER 3 7", and its node's DOOR32.SYS is FOLDER/node3/door32.sys.
TEST(DoorCommand, ADropFileOrMagickasNodeAndSocket) {
    // A first argument that names a drop file wins over the folder form, so "x" and "y" after
    // DOOR32.SYS are ignored, while "-7" after a folder and a node is refused.
    const CommandCase cases[] = {
        {{"/sbbs/node1/DOOR32.SYS"}, true, "/sbbs/node1/DOOR32.SYS", false, NoHandle, ""},
        {{"DOOR.SYS", "ignored"}, true, "DOOR.SYS", false, NoHandle, ""},
        {{"/home/bbs/magicka", "3", "7"}, true, "/home/bbs/magicka/node3/door32.sys", true, 7, ""},
        {{"/home/bbs/magicka/", "12", "1"}, true, "/home/bbs/magicka/node12/door32.sys", true, 1, ""},
        {{".", "1", "5"}, true, "./node1/door32.sys", true, 5, ""},
        {{"/sbbs/node1/DOOR32.SYS", "x", "y"}, true, "/sbbs/node1/DOOR32.SYS", false, NoHandle, ""},
        {{"/home/bbs/magicka", "3", "-7"},
         false,
         "",
         false,
         NoHandle,
         "--door /home/bbs/magicka 3: the socket \"-7\" after the node number is no descriptor number"},
        {{},
         false,
         "",
         false,
         NoHandle,
         "--door needs the path of the drop file (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)"},
        {{""},
         false,
         "",
         false,
         NoHandle,
         "--door needs the path of the drop file (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)"},
    };
    for (const CommandCase& c : cases) {
        DoorCommand command;
        std::string error;
        const std::string shown = testing::PrintToString(c.arguments);
        // ASSERT ends the test here on a wrong verdict, because the checks below would then
        // compare the wrong set of fields.
        ASSERT_EQ(ParseDoorCommand(c.arguments, command, error), c.accepted) << shown << ": " << error;
        if (!c.accepted) {
            EXPECT_EQ(error, c.error) << shown;
            continue;
        }
        EXPECT_EQ(command.dropPath, c.dropPath) << shown;
        EXPECT_EQ(command.socketGiven, c.socketGiven) << shown;
        EXPECT_EQ(command.socket, c.socket) << shown;
    }
}

}  // namespace
}  // namespace quorvix
