// Where a door's refusal is kept for the sysop. A board shows the door's standard error to the
// caller (ENiGMA½ runs a door on a pseudo-terminal, standard error included) or drops it, and clears
// the screen at once, so the one line a refused start gives goes to standard error and also to a log
// file beside the drop file, in the node's folder where the board writes it.
#pragma once

#include <string>
#include <string_view>

namespace quorvix {

// QUORVIX.LOG, in the folder of the drop file's path.
std::string BoardLogPath(std::string_view dropPath);

// Appends "YYYY-MM-DD HH:MM:SS quorvix[PID]: line" to the log beside the drop file, creating it when
// missing. Only a regular file is written (never through a link, nor a FIFO that would block); a log
// that cannot be written leaves standard error as the only record, which is no further error.
void LogToBoard(std::string_view dropPath, std::string_view line);

}  // namespace quorvix
