// The front end for a real terminal, on the session core: a tty as the transport, UTF-8 glyphs (or the
// locale's line drawing and ASCII) with terminfo's capabilities as the encoding, and what a user at a
// terminal needs: the screen centred in a larger window, the size notice and the request to grow, job
// control, Ctrl-C as the break key and the terminal given back on every way out.
#pragma once

#include <string>

#include "console/frontend.h"

namespace quorvix {

// Takes over the terminal on standard input and output and fills in frontEnd. Call it once, before
// InitConsole. Returns false with a one-line reason in error, and the terminal untouched, when there
// is no usable terminal (standard input or output not a terminal, TERM unset or unknown, a terminal
// that cannot place the cursor).
//
// From then on the terminal is given back by frontEnd.shutdown (which EndProgram calls), and also when
// the process gets SIGTERM, SIGHUP or SIGQUIT (it then ends with 128 plus the signal number) or dies of
// a fatal signal. Ctrl-Z (SIGTSTP) gives it back and stops the process; when the shell continues it,
// the terminal is taken again and the screen drawn afresh. A window smaller than 80 x 25 is asked to
// grow (xterm's window operation) and given its first size back at the end; while it stays too small
// for the screen, keys are thrown away. ESCDELAY (milliseconds) sets the wait that tells a lone Esc from
// an escape sequence. The environment variable NO_COLOR (non-empty) asks for the monochrome look;
// COLORTERM=truecolor or 24bit for the exact VGA colours on a terminal whose colours are plain SGR;
// QUORVIX_DUMP_FRAMES names a file to which every shown screen buffer is appended, so that the terminal
// tests and the wire benchmark know what the program meant to show.
bool StartTerminalFrontEnd(FrontEnd& frontEnd, std::string& error);

}  // namespace quorvix
