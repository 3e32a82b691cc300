// The capabilities read from terminfo, for the terminal front end on systems that have it.
#include "console/capabilities.h"

// Last, because it defines a macro for every capability name.
#include <term.h>

#include <algorithm>
#include <string_view>

#include "console/pen.h"

namespace quorvix {

namespace {

// Padding ("$<5>") only means something to tputs at slow line speeds.
std::string WithoutPadding(std::string_view value) {
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::size_t end = value.find('>', i);
        if (value.compare(i, 2, "$<") == 0 && end != std::string_view::npos) {
            i = end;
        } else {
            result += value[i];
        }
    }
    return result;
}

bool TerminfoFlag(const char* name) {
    return tigetflag(name) > 0;
}

}  // namespace

std::string TerminfoString(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return WithoutPadding(value);
}

Capabilities CapabilitiesFromTerminfo() {
    Capabilities c;
    c.cursorAddress = TerminfoString("cup");
    c.columnAddress = TerminfoString("hpa");
    c.rowAddress = TerminfoString("vpa");
    c.right = TerminfoString("cuf");
    c.left = TerminfoString("cub");
    c.up = TerminfoString("cuu");
    c.down = TerminfoString("cud");
    c.right1 = TerminfoString("cuf1");
    c.left1 = TerminfoString("cub1");
    c.up1 = TerminfoString("cuu1");
    c.down1 = TerminfoString("cud1");
    c.carriageReturn = TerminfoString("cr");
    c.home = TerminfoString("home");
    c.clearScreen = TerminfoString("clear");
    c.clearToEnd = TerminfoString("el");
    c.eraseChars = TerminfoString("ech");
    c.repeat = TerminfoString("rep");
    c.scrollRegion = TerminfoString("csr");
    c.scrollForward = TerminfoString("ind");
    c.scrollReverse = TerminfoString("ri");
    c.autoMarginsOff = TerminfoString("rmam");
    c.autoMarginsOn = TerminfoString("smam");
    c.reset = TerminfoString("sgr0");
    c.setForeground = TerminfoString("setaf");
    c.setBackground = TerminfoString("setab");
    c.bold = TerminfoString("bold");
    c.dim = TerminfoString("dim");
    c.underline = TerminfoString("smul");
    c.blink = TerminfoString("blink");
    c.reverse = TerminfoString("rev");
    c.alternateOn = TerminfoString("smacs");
    c.alternateOff = TerminfoString("rmacs");
    c.lineDrawing = TerminfoString("acsc");
    const bool hasColours = !c.setForeground.empty() && !c.setBackground.empty();
    c.colours = hasColours ? std::max(0, tigetnum("colors")) : 0;
    c.directColour = hasColours && (TerminfoFlag("RGB") || c.colours > 256);
    c.ansiSgr = PlainAnsiSgr(c);
    c.sgrOffCodes = c.ansiSgr && TerminfoString("rmul") == "\x1b[24m" &&
                    (c.colours == 0 || TerminfoString("op") == "\x1b[39;49m");
    c.autoMargins = TerminfoFlag("am");
    c.lateWrap = TerminfoFlag("xenl");
    c.backgroundErase = TerminfoFlag("bce");
    return c;
}

}  // namespace quorvix
