// A small terminal that runs what the frame writer sends, for the writer's tests and its fuzz target:
// enough of ECMA-48 and the character-set switches. What a terminal would not take is kept in `fault`.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/output_writer.h"

namespace quorvix {

// Runs a stream of terminal bytes on a grid of cells so that a test can compare the result with
// the screen it wanted. Feed splits the stream into glyphs, control characters and escapes; Escape
// parses a sequence and passes a CSI on to Csi; these move the cursor, scroll, erase or set the
// pen, and Print stamps that pen on the glyphs. Cursor, pen, region and character set last from
// one Feed to the next, so a session can be fed frame by frame, but a sequence has to be whole
// within one call. The model goes on after a fault, so `fault` should be checked before the cells.
struct Model {
    int width;
    int height;
    bool utf8;
    bool autoMargins;
    bool lateWrap;
    bool backgroundErase;
    std::vector<TerminalCell> cells;
    int row = 0;
    int column = 0;
    // Set when a glyph went into the last column under a late wrap: the cursor still stands in
    // that column, and the next glyph wraps first.
    bool pendingWrap = false;
    // The scrolling region, counted from 0 with both margins included.
    int top = 0;
    int bottom = 0;
    Pen pen;
    bool designated = false;  // ESC ( 0
    bool shifted = false;     // SO
    bool sgrFont = false;     // SGR 11
    TerminalCell lastGlyph;
    std::string fault;  // the first thing the model met that a terminal would not take; empty: none

    // The cursor of `start` is not taken over: the model begins at the top left with a default pen
    // and the whole screen as region. A test that starts elsewhere sets these fields itself.
    Model(const TerminalScreen& start, const Capabilities& caps, bool utf8Glyphs)
        : width(start.width),
          height(start.height),
          utf8(utf8Glyphs),
          autoMargins(caps.autoMargins),
          lateWrap(caps.lateWrap),
          backgroundErase(caps.backgroundErase),
          cells(start.cells),
          bottom(start.height - 1) {}

    // Cells lie row by row: at width 20, row 2 column 5 is index 45. The index is not checked, so
    // a caller has to stay inside the grid.
    TerminalCell& at(int r, int c) { return cells[static_cast<std::size_t>(r * width + c)]; }

    void Fault(const std::string& what) {
        if (fault.empty()) fault = what;
    }

    // With background erase the new blank takes the background of the pen in force and nothing
    // else of it, so the order of colour changes and erases matters to the writer.
    TerminalCell Erased() const {
        TerminalCell cell;
        if (backgroundErase) cell.pen.background = pen.background;
        return cell;
    }

    // Step 1 runs from top to bottom and moves the text up, step -1 runs from bottom to top and
    // moves it down. Either way a row is read before it is overwritten: for rows 1 to 3 with step
    // 1, row 1 takes row 2, row 2 takes row 3, and row 3 is blanked. A region of one row is just
    // blanked.
    void ScrollRows(int first, int last, int step) {
        for (int r = first; r != last; r += step) {
            for (int c = 0; c < width; ++c) at(r, c) = at(r + step, c);
        }
        for (int c = 0; c < width; ++c) at(last, c) = Erased();
    }

    // A move down from below the region, or up from above it, goes to the screen's edge on xterm and the
    // Linux console but to the region's margin on pyte (the door's tests' client): no writer may rely on
    // either.
    void OutsideRegion(int step) {
        // Tested on the row before the move, so a move towards the region from outside it passes.
        if (step > 0 ? row > bottom : row < top) Fault("a relative move away from the scrolling region");
    }

    void LineFeed() {
        OutsideRegion(1);
        // With the region at rows 1 to 3, a feed in row 3 scrolls those rows and the cursor stays
        // in row 3. The column is kept in either branch.
        if (row == bottom) {
            ScrollRows(top, bottom, 1);
        } else {
            row = std::min(row + 1, height - 1);
        }
    }

    void ReverseIndex() {
        OutsideRegion(-1);
        if (row == top) {
            ScrollRows(bottom, top, -1);
        } else {
            row = std::max(row - 1, 0);
        }
    }

    // Clamps to the screen, not to the region; Csi applies the margins itself for the counted
    // vertical moves. Even a move to the same place drops a pending wrap.
    void MoveTo(int r, int c) {
        row = std::clamp(r, 0, height - 1);
        column = std::clamp(c, 0, width - 1);
        pendingWrap = false;
    }

    // Of `cell` only the glyph counts: pen and character set are replaced by those in force, also
    // when a repeat passes in the last glyph.
    void Print(TerminalCell cell) {
        // The wrap left over from the last column is made only now. At width 20, a glyph written
        // in column 19 scrolls nothing; the one after it goes to column 0, and scrolls if the row
        // was the bottom margin.
        if (pendingWrap && autoMargins) {
            column = 0;
            LineFeed();
        }
        pendingWrap = false;
        cell.pen = pen;
        cell.alternate = designated || shifted || sgrFont;
        at(row, column) = cell;
        lastGlyph = cell;
        if (column < width - 1) {
            ++column;
        } else if (autoMargins && lateWrap) {
            pendingWrap = true;
        } else if (autoMargins) {
            // Without a late wrap the glyph in the last column moves on at once, so writing the
            // bottom right cell scrolls. With the margins off neither branch is taken and the
            // cursor stays in the last column.
            column = 0;
            LineFeed();
        }
    }

    // Codes apply from left to right, so in 0;31 the reset comes first and the red survives it.
    void Sgr(const std::vector<int>& codes) {
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const int code = codes[i];
            if (code == 0) {
                pen = {};
                sgrFont = false;
            } else if (code == 1) {
                pen.bold = true;
            } else if (code == 2) {
                pen.dim = true;
            } else if (code == 4) {
                pen.underline = true;
            } else if (code == 5) {
                pen.blink = true;
            } else if (code == 7) {
                pen.reverse = true;
            } else if (code == 10 || code == 11) {
                sgrFont = code == 11;
            } else if (code == 22) {
                pen.bold = pen.dim = false;
            } else if (code == 24) {
                pen.underline = false;
            } else if (code == 25) {
                pen.blink = false;
            } else if (code == 27) {
                pen.reverse = false;
            } else {
                // An odd tens digit means foreground and an even one background, with the bright
                // ranges apart: 31 and 91 set the foreground, 44 and 104 the background.
                TerminalColour& colour =
                    (code / 10 % 2 == 0 && code < 90) || code >= 100 ? pen.background : pen.foreground;
                if (code % 10 == 9) {
                    colour = {};
                } else if (code % 10 == 8 && codes.at(i + 1) == 5) {
                    // After 38;5;100 the index skips two entries, or 5 and 100 would be read as
                    // codes of their own.
                    colour = {ColourKind::Indexed, static_cast<uint32_t>(codes.at(i + 2))};
                    i += 2;
                } else if (code % 10 == 8) {
                    // 48;2;170;85;0 packs into 0xAA5500.
                    colour = {ColourKind::Rgb, static_cast<uint32_t>(codes.at(i + 2) << 16 |
                                                                     codes.at(i + 3) << 8 | codes.at(i + 4))};
                    i += 4;
                } else {
                    // 44 gives index 4; the bright codes add 8, so 91 gives index 9.
                    colour = {ColourKind::Indexed, static_cast<uint32_t>(code % 10 + (code >= 90 ? 8 : 0))};
                }
            }
        }
    }

    // Clears `from` up to but not including `to`, cut off at the right edge, and leaves the cursor
    // where it is.
    void Erase(int from, int to) {
        for (int c = from; c < to && c < width; ++c) at(row, c) = Erased();
    }

    void Csi(char final, bool isPrivate, const std::vector<int>& params) {
        const int first = params.empty() ? 0 : params[0];
        // A missing or zero count means one.
        const int count = std::max(first, 1);
        switch (final) {
            case 'H':
                // Parameters count from 1: 3;6 is row 2, column 5, and a bare H is the top left.
                MoveTo((params.size() > 0 ? std::max(params[0], 1) : 1) - 1,
                       (params.size() > 1 ? std::max(params[1], 1) : 1) - 1);
                break;
            case 'A':  // stops at the top margin from inside the region
                OutsideRegion(-1);
                MoveTo(std::max(row - count, top), column);
                break;
            case 'B':
                OutsideRegion(1);
                MoveTo(std::min(row + count, bottom), column);
                break;
            case 'C':
                MoveTo(row, column + count);
                break;
            case 'D':
                MoveTo(row, column - count);
                break;
            case 'G':
                MoveTo(row, count - 1);
                break;
            case 'd':
                MoveTo(count - 1, column);
                break;
            case 'X':
                Erase(column, column + count);
                break;
            case 'K':
                Erase(column, width);
                break;
            case 'J':
                for (int r = 0; r < height; ++r)
                    for (int c = 0; c < width; ++c) at(r, c) = Erased();
                break;
            case 'b':  // as tmux: only an ASCII character is repeated
                if (lastGlyph.length != 1) return Fault("a repeat of a glyph beyond ASCII");
                // An x followed by a repeat of 9 makes ten in all. Going through Print, the copies
                // take the present pen and may wrap.
                for (int i = 0; i < count; ++i) Print(lastGlyph);
                break;
            case 'S':
                for (int i = 0; i < count; ++i) ScrollRows(top, bottom, 1);
                break;
            case 'T':
                for (int i = 0; i < count; ++i) ScrollRows(bottom, top, -1);
                break;
            case 'r':
                // 2;5 becomes rows 1 to 4, and no parameters give the whole screen. Setting
                // margins also homes the cursor, so a writer has to place it again afterwards.
                top = params.size() > 0 ? std::max(params[0], 1) - 1 : 0;
                bottom = params.size() > 1 ? std::max(params[1], 1) - 1 : height - 1;
                MoveTo(0, 0);
                break;
            case 'm':
                Sgr(params.empty() ? std::vector<int>{0} : params);
                break;
            case 'h':
            case 'l':
                if (!isPrivate || first != 7) return Fault("unexpected mode " + std::to_string(first));
                autoMargins = final == 'h';
                break;
            default:
                return Fault(std::string("unexpected CSI ") + final);
        }
    }

    // Returns the bytes taken.
    std::size_t Escape(std::string_view bytes) {
        if (bytes.size() < 2) {
            Fault("escape cut short");
            return bytes.size();
        }
        if (bytes[1] == '(') {
            designated = bytes.at(2) == '0';
            return 3;
        }
        if (bytes[1] == 'M' || bytes[1] == 'D') {
            // These keep the column and do not pass through MoveTo, so they drop the pending wrap
            // themselves.
            pendingWrap = false;
            if (bytes[1] == 'M') {
                ReverseIndex();
            } else {
                LineFeed();
            }
            return 2;
        }
        if (bytes[1] != '[') {
            Fault("unexpected escape");
            return 2;
        }
        std::size_t i = 2;
        const bool isPrivate = i < bytes.size() && bytes[i] == '?';
        if (isPrivate) ++i;
        std::vector<int> params;
        std::string number;
        for (; i < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';');
             ++i) {
            if (bytes[i] == ';') {
                // An empty place counts as zero: ;5 gives 0 and 5.
                params.push_back(number.empty() ? 0 : std::stoi(number));
                number.clear();
            } else {
                number += bytes[i];
            }
        }
        // The last number has no semicolon after it. Without digits or semicolons the list stays
        // empty, which lets Csi use its defaults for a missing parameter.
        if (!number.empty() || !params.empty()) params.push_back(number.empty() ? 0 : std::stoi(number));
        if (i == bytes.size()) {
            Fault("CSI cut short");
            return i;
        }
        Csi(bytes[i], isPrivate, params);
        return i + 1;
    }

    void Feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0x1b) {
                i += Escape(bytes.substr(i));
                continue;
            }
            ++i;
            if (byte == '\r') {
                MoveTo(row, 0);
            } else if (byte == '\n') {
                // A line feed keeps the column; a carriage return has to be sent for column 0.
                pendingWrap = false;
                LineFeed();
            } else if (byte == '\b') {
                MoveTo(row, column - 1);
            } else if (byte == 0x0e || byte == 0x0f) {
                shifted = byte == 0x0e;
            } else {
                std::size_t length = 1;
                // The lead byte gives the length: 0xE2 starts three bytes. Outside UTF-8 a byte is
                // a glyph, so 0xC4 stands alone.
                if (utf8 && byte >= 0xC0) length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
                Print(MakeCell(bytes.substr(i - 1, length), {}));
                i += length - 1;
            }
        }
    }
};

// What a person sees: a blank shows only its background.
inline TerminalCell Seen(TerminalCell cell) {
    // Reverse and underline are visible on a blank, so such a blank keeps its whole pen. Otherwise
    // a bold red blank on blue equals a plain one on blue, and the writer may leave either.
    if (cell.length == 1 && cell.glyph[0] == ' ' && !cell.alternate && !cell.pen.reverse &&
        !cell.pen.underline) {
        Pen shown;
        shown.background = cell.pen.background;
        cell.pen = shown;
    }
    return cell;
}

}  // namespace quorvix
