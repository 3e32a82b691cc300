// The program from start-up to its closing message: the switch, the opening screen and the main menu.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/frontend.h"

namespace quorvix {

// Runs the whole program on the front end; ends through EndProgram and never returns.
[[noreturn]] void RunQuorvix(int argc, char** argv, const FrontEnd& frontEnd);

// A caller who came through a board and runs the program as a door.
struct Caller {
    std::string_view firstName;
    std::string_view lastName;
};
// The whole program for a caller: their name preset in the application, whose closing screen says the
// board has received the file.
[[noreturn]] void RunQuorvixForCaller(const Caller& caller, const FrontEnd& frontEnd);

// The closing message on a cleared screen, then the end of the run with exit code 0.
[[noreturn]] void CloseQuorvix();

// True when the first argument, upper-cased letter by letter, is exactly "NOSNOW".
bool NoSnowRequested(int argc, char** argv);

void ShowOpeningScreen();

// The item under the bar, 1-11 (A-J, then X); kept for the whole run.
extern uint8_t MenuItem;
void DrawMenuBar(uint8_t item, uint8_t attribute);
// Runs the menu loop until X, x or Enter on item 11.
void RunMainMenu();

}  // namespace quorvix
