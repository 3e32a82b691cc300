#include "door/ansi_bbs.h"

namespace quorvix {

Capabilities AnsiBbsCapabilities() {
    Capabilities c;
    c.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
    c.right = "\x1b[%p1%dC";
    c.left = "\x1b[%p1%dD";
    c.up = "\x1b[%p1%dA";
    c.down = "\x1b[%p1%dB";
    c.right1 = "\x1b[C";
    c.left1 = "\x1b[D";
    c.up1 = "\x1b[A";
    c.down1 = "\x1b[B";
    c.carriageReturn = std::string(1, '\r');  // GCC 12 warns wrongly of the one-character literal's copy
    c.nextLine = "\r\n";                      // some clients take a lone LF as a new line, some do not
    c.home = "\x1b[H";
    c.clearScreen = "\x1b[H\x1b[2J";
    c.clearToEnd = "\x1b[K";
    c.reset = "\x1b[0m";
    c.setForeground = "\x1b[3%p1%dm";
    c.setBackground = "\x1b[4%p1%dm";
    c.bold = "\x1b[1m";
    c.blink = "\x1b[5m";
    c.reverse = "\x1b[7m";
    c.colours = 8;
    c.ansiSgr = true;
    c.autoMargins = true;
    c.backgroundErase = true;
    return c;
}

void AddClientCapabilities(Capabilities& c, ClientKind kind) {
    if (kind == ClientKind::Unknown) return;
    c.autoMargins = false;
    c.scrollRegion = "\x1b[%i%p1%d;%p2%dr";
    if (kind == ClientKind::Vt) {
        c.scrollForward =
            "\x1b"
            "D";
        c.scrollReverse = "\x1bM";
        return;
    }
    c.scrollForward = "\x1b[S";
    c.scrollReverse = "\x1b[T";
    c.repeat = "%p1%c\x1b[%p2%{1}%-%db";
    c.repeatsEveryByte = true;
    c.eraseChars = "\x1b[%p1%dX";
    c.columnAddress = "\x1b[%i%p1%dG";
    c.rowAddress = "\x1b[%i%p1%dd";
}

}  // namespace quorvix
