// Drives the frame writer with screens made from the input, each the last one changed by a few cells,
// runs of one cell, bands moved by a row and the cursor moved, on the terminals the program meets. The
// bytes written for each frame, replayed on a model terminal, must show exactly that frame's cells as
// the terminal can show them, with the cursor where the frame puts it.
#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/capabilities.h"
#include "console/output_writer.h"
#include "door/ansi_bbs.h"
#include "model_terminal.h"

namespace {

using namespace quorvix;

struct Terminal {
    Capabilities caps;
    bool utf8;
};

std::vector<Terminal> Terminals() {
    std::vector<Terminal> terminals;
    for (const char* type : {"xterm-256color", "vt100", "linux", "screen", "tmux-256color", "ansi"}) {
        int status = 0;
        if (setupterm(type, STDOUT_FILENO, &status) != OK) continue;
        terminals.push_back({CapabilitiesFromTerminfo(), true});
        del_curterm(cur_term);
    }
    terminals.push_back({AnsiBbsCapabilities(), false});
    for (const ClientKind kind : {ClientKind::Vt, ClientKind::CTerm}) {
        Capabilities caps = AnsiBbsCapabilities();
        AddClientCapabilities(caps, kind);
        terminals.push_back({caps, false});
    }
    return terminals;
}

// The input read a byte at a time; zeros once it is used up.
struct Input {
    std::string_view bytes;
    std::size_t at = 0;

    bool More() const { return at < bytes.size(); }
    int Next(int count) { return More() ? static_cast<unsigned char>(bytes[at++]) % count : 0; }
};

TerminalColour Colour(const Terminal& terminal, Input& input) {
    const int colours = terminal.caps.colours;
    const int choice = input.Next(24);
    if (colours == 0 || choice >= 20) return {};
    if (choice >= 18 && terminal.caps.ansiSgr && colours >= 256)
        return {ColourKind::Rgb, 0x203040u * static_cast<uint32_t>(choice - 17)};
    return {ColourKind::Indexed, static_cast<uint32_t>(choice % std::min(colours, 18))};
}

// Only what the terminal can show, from few choices, so that runs, repeats and blanks that look alike
// come up often.
TerminalCell MakeCellFrom(const Terminal& terminal, Input& input) {
    const Capabilities& caps = terminal.caps;
    Pen pen;
    const int flags = input.Next(64);
    if (flags & 1) {
        pen.foreground = Colour(terminal, input);
        pen.background = Colour(terminal, input);
    }
    pen.bold = (flags & 2) && !caps.bold.empty();
    pen.dim = (flags & 4) && !caps.dim.empty() && (flags & 8);
    pen.underline = (flags & 16) && !caps.underline.empty() && (flags & 8);
    pen.blink = (flags & 32) && !caps.blink.empty();
    pen.reverse = (flags & 8) && !caps.reverse.empty() && !(flags & 2);
    static const char* const Utf8Glyphs[] = {" ", " ", " ", "a", "b", "\xe2\x94\x80", "\xc3\xa9", "q"};
    static const char* const BbsGlyphs[] = {" ", " ", " ", "a", "b", "\xc4", "\xb3", "q"};
    const int glyph = input.Next(8);
    if (glyph == 7 && !caps.alternateOn.empty()) return MakeCell("q", pen, true);
    return MakeCell(terminal.utf8 ? Utf8Glyphs[glyph] : BbsGlyphs[glyph], pen);
}

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// The bottom right cell is left alone where writing it would scroll the screen and the margins stay on.
bool LastCellUnwritable(const Capabilities& caps) {
    return caps.autoMargins && !caps.lateWrap && caps.autoMarginsOff.empty();
}

void CheckShows(const Model& model, const TerminalScreen& next, const Terminal& terminal) {
    Check(model.fault.empty());
    for (int r = 0; r < next.height; ++r) {
        for (int c = 0; c < next.width; ++c) {
            if (r == next.height - 1 && c == next.width - 1 && LastCellUnwritable(terminal.caps)) continue;
            TerminalCell wanted = next.at(r, c);
            wanted.pen = Showable(terminal.caps, wanted.pen);
            Check(Seen(model.cells[static_cast<std::size_t>(r * next.width + c)]) == Seen(wanted));
        }
    }
    Check(model.row == next.cursorRow && model.column == next.cursorColumn && !model.pendingWrap);
}

// Rows top..bottom moved up (or down) by one, the row that comes in new.
void MoveBand(TerminalScreen& screen, int top, int bottom, bool up, const TerminalCell& incoming) {
    const TerminalScreen before = screen;
    for (int r = top; r <= bottom; ++r) {
        const int source = up ? r + 1 : r - 1;
        for (int c = 0; c < screen.width; ++c)
            screen.at(r, c) = source >= top && source <= bottom ? before.at(source, c) : incoming;
    }
}

void Change(TerminalScreen& screen, const Terminal& terminal, Input& input) {
    const int width = screen.width;
    const int height = screen.height;
    for (int steps = 1 + input.Next(6); steps > 0 && input.More(); --steps) {
        switch (input.Next(4)) {
            case 0: {
                const int r = input.Next(height);
                screen.at(r, input.Next(width)) = MakeCellFrom(terminal, input);
                break;
            }
            case 1: {
                const int r = input.Next(height);
                const int from = input.Next(width);
                const int count = 1 + input.Next(width - from);
                const TerminalCell cell = MakeCellFrom(terminal, input);
                for (int c = from; c < from + count; ++c) screen.at(r, c) = cell;
                break;
            }
            case 2: {
                const int top = input.Next(height);
                const int bottom = top + input.Next(height - top);
                const bool up = input.Next(2) == 0;
                MoveBand(screen, top, bottom, up, MakeCellFrom(terminal, input));
                break;
            }
            default:
                screen.cursorRow = input.Next(height);
                screen.cursorColumn = input.Next(width);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::vector<Terminal> terminals = Terminals();
    Input input{std::string_view(reinterpret_cast<const char*>(data), size)};
    const Terminal& terminal =
        terminals[static_cast<std::size_t>(input.Next(static_cast<int>(terminals.size())))];
    const int width = 2 + input.Next(16);
    const int height = 2 + input.Next(8);
    // Whatever the terminal showed before the program started.
    Model model(BlankScreen(width, height, MakeCell("?", {})), terminal.caps, terminal.utf8);
    WriterState state;
    TerminalScreen screen = BlankScreen(width, height);
    for (int frames = 0; frames < 16; ++frames) {
        std::string bytes;
        WriteFrame(state, screen, terminal.caps, bytes);
        model.Feed(bytes);
        CheckShows(model, screen, terminal);
        if (!input.More()) break;
        Change(screen, terminal, input);
    }
    std::string released;
    ReleaseTerminal(state, terminal.caps, released);
    model.Feed(released);
    Check(model.fault.empty() && model.top == 0 && model.bottom == height - 1);
    return 0;
}
