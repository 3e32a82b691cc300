// Which connection a door talks to its caller on: the socket the board hands on, or standard input
// and output. The boards differ: a DOOR32.SYS of comm type 2 may name no socket at all (-1) while the
// board relays the caller over standard I/O, and Magicka names its node and socket on the command line.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "door/drop_file.h"

namespace quorvix {

// What follows --door on the command line: a drop file's path, or Magicka's form, the board's folder
// followed by the node number and the socket it appends, which names FOLDER/nodeN/door32.sys and the
// socket to use whatever that file's line 2 says.
struct DoorCommand {
    std::string dropPath;
    bool socketGiven = false;
    int socket = NoHandle;
};

// False with one line of error text when the arguments are neither form.
bool ParseDoorCommand(std::span<const std::string_view> arguments, DoorCommand& command, std::string& error);

// The caller's socket, or -1 for standard input and output: a DOOR32.SYS of comm type 2 names its
// socket, except that -1, or one of the standard descriptors 0-2 that is no socket, means standard
// I/O. False with one line of error text (starting with the drop file's path) when the connection
// cannot be used: a serial port, a handle that is not the caller's connected stream socket (a file, a
// listening, unconnected or datagram socket, or none open), standard input or output closed.
bool ChooseCallerConnection(const DropFile& drop, const std::string& path, int& socket, std::string& error);

}  // namespace quorvix
