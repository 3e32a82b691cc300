// The front end for a caller who reaches the program through a board, as a door: the screens go out as
// code page 437 bytes with ANSI-BBS sequences (no terminal description; the client is asked once what it
// is and how large its screen is, and what it has beyond ANSI-BBS is used), the keys come in as ANSI-BBS
// clients send them, over the telnet socket the board hands on or over standard input and output. The
// caller is not the sysop: the drop file's time left is kept, a caller who presses no key is timed out,
// and a lost connection ends the run at once and quietly.
#pragma once

#include <string>

#include "console/frontend.h"
#include "door/drop_file.h"

namespace quorvix {

// Talks to the caller the drop file (read from path) describes, asks its client (waiting a second at
// most for the answers) and fills in frontEnd; call it once, before InitConsole. Returns false with one line
// of error text, and nothing sent to the caller, when the connection the file names cannot be used (a handle
// that is no open socket, a serial port, standard input or output closed).
//
// From then on: one minute before the caller's time is up a notice shows over the screen, and when it
// is up timeUp is called (it shows the closing message and ends the run). After five minutes without a
// key a notice shows; after six timeUp is called too. Ctrl-C (Interrupt Process over telnet) is the
// break key. A lost connection (end of input, a failed write, SIGHUP, a caller who stops reading past
// the time limit or the idle end) ends the run with exit code 129 and nothing more sent; SIGTERM and
// SIGQUIT end it the same way with 128 plus their number. The closing screen stays a few seconds, or
// until a key, and then the client is set back as the door found it.
//
// QUORVIX_DOOR_TIME_SCALE (a whole number, 1-10000) makes the door's clock run that many times faster,
// so that tests see the notices and time-outs in seconds; ESCDELAY (milliseconds, default 50) is how
// long a lone Esc waits for the rest of a key's sequence.
bool StartDoorFrontEnd(const DropFile& drop, const std::string& path, void (*timeUp)(), FrontEnd& frontEnd,
                       std::string& error);

}  // namespace quorvix
