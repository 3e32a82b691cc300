#include "console/output_writer.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <utility>

namespace quorvix {

namespace {

std::string Repeated(const std::string& text, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += text;
    return result;
}

bool IsSgr(std::string_view text) {
    return text.size() > 2 && text.substr(0, 2) == "\x1b[" && text.back() == 'm';
}

bool HasAlternateSet(const Capabilities& capabilities) {
    return !capabilities.alternateOn.empty() && !capabilities.alternateOff.empty();
}

// Writing the bottom right cell would scroll the whole screen.
bool WrapsAtLastCell(const Capabilities& capabilities) {
    return capabilities.autoMargins && !capabilities.lateWrap;
}

TerminalCell UnknownCell() {
    TerminalCell cell;
    cell.length = 0;
    return cell;
}

// Whether the cursor address and the scrolling region are ECMA-48's own forms, whose parameters may be
// left out for their defaults (the first column, the whole screen).
struct AnsiForms {
    bool cursorAddress;
    bool scrollRegion;
};

AnsiForms AnsiFormsOf(const Capabilities& capabilities) {
    return {Expand(capabilities.cursorAddress, 4, 9) == "\x1b[5;10H",
            Expand(capabilities.scrollRegion, 1, 23) == "\x1b[2;24r"};
}

// The capabilities expanded for one frame: terminfo's interpreter is the dearest part of weighing moves.
using Expansions = std::map<std::tuple<const std::string*, int, int>, std::string>;

// One frame being written: the state moves on as the bytes are appended.
struct Frame {
    WriterState& state;
    const TerminalScreen& next;
    const Capabilities& capabilities;
    std::string& out;
    AnsiForms ansi;
    Expansions* expansions;
    int changesLeft = -1;  // the cells still to change, once counted; -1 before
};

std::string Expanded(const Frame& frame, const std::string& capability, int first, int second = 0) {
    if (frame.expansions == nullptr) return Expand(capability, first, second);
    const auto key = std::make_tuple(&capability, first, second);
    const auto known = frame.expansions->find(key);
    if (known != frame.expansions->end()) return known->second;
    return frame.expansions->emplace(key, Expand(capability, first, second)).first->second;
}

// The address with the first column left out where the form allows it.
std::string CursorAddress(const Frame& frame, int row, int column) {
    if (frame.ansi.cursorAddress && column == 0) return "\x1b[" + std::to_string(row + 1) + "H";
    return Expanded(frame, frame.capabilities.cursorAddress, row, column);
}

int RegionBottom(const WriterState& state, int height) {
    return state.regionBottom < 0 ? height - 1 : state.regionBottom;
}

std::string RegionForm(const Capabilities& capabilities, bool ansi, int top, int bottom, int height) {
    if (ansi && top == 0 && bottom == height - 1) return "\x1b[r";
    return Expand(capabilities.scrollRegion, top, bottom);
}

// The terminal homes the cursor on a new region, but terminfo does not promise it.
void SetRegion(Frame& frame, int top, int bottom) {
    WriterState& state = frame.state;
    const int height = frame.next.height;
    if (state.regionTop == top && RegionBottom(state, height) == bottom) return;
    frame.out += RegionForm(frame.capabilities, frame.ansi.scrollRegion, top, bottom, height);
    state.regionTop = top;
    state.regionBottom = bottom == height - 1 ? -1 : bottom;
    state.cursorKnown = false;
}

// Line feeds and the counted moves stop at the region's margin, or scroll the region: they go only where
// they do not meet a margin on the way. Nor is a move down from below the region, or up from above it,
// sure to go where it is sent: pyte, which the door's tests take for a client, stops it at the margin.
bool RelativeMoveReaches(const Frame& frame, int from, int to) {
    const int top = frame.state.regionTop;
    const int bottom = RegionBottom(frame.state, frame.next.height);
    return to > from ? to <= bottom : to >= top;
}

bool IsLastCell(const Frame& frame, int row, int column) {
    return row == frame.next.height - 1 && column == frame.next.width - 1;
}

bool Writable(const Frame& frame, int row, int column) {
    return !IsLastCell(frame, row, column) || !WrapsAtLastCell(frame.capabilities) ||
           !frame.capabilities.autoMarginsOff.empty();
}

// A blank shows only its background.
bool LooksBlank(const Pen& pen, const TerminalCell& cell) {
    return cell.length == 1 && cell.glyph[0] == ' ' && !cell.alternate && !pen.reverse && !pen.underline;
}

// As the terminal shows them: in the pens it can show, and blanks by their background alone.
bool LooksAlike(const Frame& frame, const TerminalCell& a, const TerminalCell& b) {
    if (a == b) return true;
    const bool sameGlyph = a.length == b.length && a.glyph == b.glyph && a.alternate == b.alternate;
    if (!sameGlyph && !(a.length == 1 && a.glyph[0] == ' ' && b.length == 1 && b.glyph[0] == ' '))
        return false;
    TerminalCell shownA = a;
    TerminalCell shownB = b;
    shownA.pen = Showable(frame.capabilities, a.pen);
    shownB.pen = Showable(frame.capabilities, b.pen);
    if (shownA == shownB) return true;
    return LooksBlank(shownA.pen, shownA) && LooksBlank(shownB.pen, shownB) &&
           shownA.pen.background == shownB.pen.background;
}

bool Changed(const Frame& frame, int row, int column) {
    return !LooksAlike(frame, frame.state.shown.at(row, column), frame.next.at(row, column)) &&
           Writable(frame, row, column);
}

int NextChange(const Frame& frame, int row, int column) {
    while (column < frame.next.width && !Changed(frame, row, column)) ++column;
    return column;
}

// A reset may take the line-drawing set with it.
void AfterReset(Frame& frame, std::string_view sent) {
    const Capabilities& capabilities = frame.capabilities;
    if (!capabilities.alternateOff.empty() &&
        sent.find(capabilities.alternateOff) != std::string_view::npos) {
        frame.state.alternate = false;
        frame.state.alternateKnown = true;
    } else if (IsSgr(capabilities.alternateOn)) {
        frame.state.alternateKnown = false;
    }
}

// Blanks show only the background: the pen in use does for them where it has theirs.
bool PenDoes(const Frame& frame, const TerminalCell& cell) {
    const WriterState& state = frame.state;
    if (!state.penKnown) return false;
    TerminalCell written = cell;
    written.pen = state.pen;
    return LooksAlike(frame, written, cell);
}

// The bytes from `pen` to one that gives `cell` its look; none when it does already.
std::size_t ChangeBytes(const Frame& frame, const Pen& pen, const TerminalCell& cell) {
    TerminalCell written = cell;
    written.pen = pen;
    if (LooksAlike(frame, written, cell)) return 0;
    bool reset = false;
    return PenChange(&pen, Showable(frame.capabilities, cell.pen), frame.capabilities, reset).size();
}

// The pen to write a cell in: its own, or for a blank the pen in use with the blank's background where
// that costs fewer bytes, as its foreground and most attributes do not show. The cell written after it
// (`following`, if any) is weighed as well, so that a blank before a glyph of its own pen takes that pen.
Pen PenFor(const Frame& frame, const TerminalCell& cell, const TerminalCell* following) {
    const WriterState& state = frame.state;
    const Pen own = Showable(frame.capabilities, cell.pen);
    if (!state.penKnown || !LooksBlank(own, cell)) return own;
    Pen kept = state.pen;
    kept.background = own.background;
    kept.reverse = kept.underline = false;
    const auto cost = [&](const Pen& pen) {
        bool reset = false;
        const std::size_t to = PenChange(&state.pen, pen, frame.capabilities, reset).size();
        return to + (following == nullptr ? 0 : ChangeBytes(frame, pen, *following));
    };
    return cost(kept) < cost(own) ? kept : own;
}

std::size_t PenBytes(const Frame& frame, const TerminalCell& cell) {
    const WriterState& state = frame.state;
    if (PenDoes(frame, cell)) return 0;
    bool reset = false;
    return PenChange(state.penKnown ? &state.pen : nullptr, PenFor(frame, cell, nullptr), frame.capabilities,
                     reset)
        .size();
}

// `to` must be showable.
void SetShowablePen(Frame& frame, const Pen& to) {
    WriterState& state = frame.state;
    if (state.penKnown && state.pen == to) return;
    bool reset = false;
    const std::string change =
        PenChange(state.penKnown ? &state.pen : nullptr, to, frame.capabilities, reset);
    frame.out += change;
    if (reset) AfterReset(frame, change);
    state.pen = to;
    state.penKnown = true;
}

void SetPen(Frame& frame, const Pen& wanted) {
    SetShowablePen(frame, Showable(frame.capabilities, wanted));
}

// The pen for a cell about to be written, unless the one in use does for it.
void SetPenFor(Frame& frame, const TerminalCell& cell, const TerminalCell* following) {
    if (!PenDoes(frame, cell)) SetShowablePen(frame, PenFor(frame, cell, following));
}

// Without smacs and rmacs the glyph's byte goes out as it is.
void SetAlternate(Frame& frame, bool alternate) {
    WriterState& state = frame.state;
    if (!HasAlternateSet(frame.capabilities)) return;
    if (state.alternateKnown && state.alternate == alternate) return;
    frame.out += alternate ? frame.capabilities.alternateOn : frame.capabilities.alternateOff;
    state.alternate = alternate;
    state.alternateKnown = true;
}

// After a glyph in the last column the terminals differ on where the cursor is.
void Advance(Frame& frame, int row, int column) {
    WriterState& state = frame.state;
    state.cursorKnown = column < frame.next.width || !frame.capabilities.autoMargins;
    state.row = row;
    state.column = std::min(column, frame.next.width - 1);
}

// The shortest of the candidates offered; `found` stays false when there was none.
struct Shortest {
    std::string best;
    bool found = false;

    void offer(std::string candidate) {
        if (found && candidate.size() >= best.size()) return;
        best = std::move(candidate);
        found = true;
    }
};

// The moves along one line from one place to another: the one-step move repeated, the counted move, or
// the move to an absolute place (nothing at all when the cursor is there already).
Shortest StraightMove(const Frame& frame, const std::string& one, const std::string& many,
                      const std::string& address, int from, int to) {
    Shortest moves;
    const int count = std::abs(to - from);
    if (count == 0) {
        moves.offer({});
        return moves;
    }
    Shortest counted;
    if (!many.empty()) counted.offer(Expanded(frame, many, count));
    if (!address.empty()) counted.offer(Expanded(frame, address, to));
    // The one-step move goes first where it is no longer, and is made only then.
    if (!one.empty() &&
        (!counted.found || one.size() * static_cast<std::size_t>(count) <= counted.best.size()))
        moves.offer(Repeated(one, count));
    if (counted.found) moves.offer(std::move(counted.best));
    return moves;
}

Shortest VerticalMove(const Frame& frame, int from, int to) {
    const Capabilities& c = frame.capabilities;
    if (!RelativeMoveReaches(frame, from, to)) return StraightMove(frame, {}, {}, c.rowAddress, from, to);
    if (to > from) return StraightMove(frame, c.down1, c.down, c.rowAddress, from, to);
    Shortest moves = StraightMove(frame, c.up1, c.up, c.rowAddress, from, to);
    // ECMA-48's reverse index moves up a line away from the top margin, in two bytes.
    if (c.scrollReverse == "\x1bM" && from != to) moves.offer(Repeated(c.scrollReverse, from - to));
    return moves;
}

// Unchanged cells in the way are written again when that is shorter than a move over them; only where
// the pen and the character set in use give them the look they have, so that nothing is sent between
// them.
bool RewriteGap(const Frame& frame, int row, int from, int to, std::string& bytes) {
    const WriterState& state = frame.state;
    if (!state.penKnown || (HasAlternateSet(frame.capabilities) && !state.alternateKnown)) return false;
    for (int column = from; column < to; ++column) {
        const TerminalCell& cell = frame.next.at(row, column);
        TerminalCell written = cell;
        written.pen = state.pen;
        if (!LooksAlike(frame, state.shown.at(row, column), cell) || !LooksAlike(frame, written, cell))
            return false;
        if (HasAlternateSet(frame.capabilities) && cell.alternate != state.alternate) return false;
        bytes.append(cell.glyph.data(), cell.length);
    }
    return true;
}

Shortest HorizontalMove(const Frame& frame, int row, int from, int to) {
    const Capabilities& c = frame.capabilities;
    Shortest moves = to > from ? StraightMove(frame, c.right1, c.right, c.columnAddress, from, to)
                               : StraightMove(frame, c.left1, c.left, c.columnAddress, from, to);
    std::string gap;
    // Every cell rewritten takes a byte at least.
    const bool gapMayPay = !moves.found || static_cast<std::size_t>(to - from) < moves.best.size();
    if (to > from && gapMayPay && RewriteGap(frame, row, from, to, gap)) moves.offer(std::move(gap));
    return moves;
}

void OfferPath(Shortest& moves, const std::string& first, const Shortest& vertical,
               const Shortest& horizontal) {
    if (vertical.found && horizontal.found) moves.offer(first + vertical.best + horizontal.best);
}

// The move from (fromRow, fromColumn), or from anywhere where the cursor is not `known`.
std::string MoveBytesFrom(const Frame& frame, bool known, int fromRow, int fromColumn, int row, int column) {
    const Capabilities& capabilities = frame.capabilities;
    if (known && fromRow == row && fromColumn == column) return {};
    Shortest moves;
    moves.offer(Expanded(frame, capabilities.cursorAddress, row, column));
    if (row == 0 && column == 0 && !capabilities.home.empty()) moves.offer(capabilities.home);
    if (known) {
        const Shortest vertical = VerticalMove(frame, fromRow, row);
        OfferPath(moves, {}, vertical, HorizontalMove(frame, row, fromColumn, column));
        const Shortest fromStart = HorizontalMove(frame, row, 0, column);
        if (!capabilities.carriageReturn.empty())
            OfferPath(moves, capabilities.carriageReturn, vertical, fromStart);
        if (!capabilities.nextLine.empty() && row > fromRow &&
            RelativeMoveReaches(frame, fromRow, fromRow + 1))
            OfferPath(moves, capabilities.nextLine, VerticalMove(frame, fromRow + 1, row), fromStart);
    }
    moves.offer(CursorAddress(frame, row, column));
    return moves.best;
}

std::string MoveBytes(const Frame& frame, int row, int column) {
    const WriterState& state = frame.state;
    return MoveBytesFrom(frame, state.cursorKnown, state.row, state.column, row, column);
}

bool CursorOnScreen(const TerminalScreen& next) {
    return next.cursorRow >= 0 && next.cursorRow < next.height && next.cursorColumn >= 0 &&
           next.cursorColumn < next.width;
}

void MoveTo(Frame& frame, int row, int column) {
    WriterState& state = frame.state;
    frame.out += MoveBytes(frame, row, column);
    state.row = row;
    state.column = column;
    state.cursorKnown = true;
}

// The end of the run of cells equal to the one at `column`; the bottom right cell of a terminal that
// would scroll on it always stands alone.
int RunEnd(const Frame& frame, int row, int column) {
    const TerminalCell& cell = frame.next.at(row, column);
    int end = column + 1;
    while (end < frame.next.width && frame.next.at(row, end) == cell &&
           !(IsLastCell(frame, row, end) && WrapsAtLastCell(frame.capabilities))) {
        ++end;
    }
    return end;
}

// A blank that erasing gives as well: only the background shows in it.
bool Erasable(const Frame& frame, const TerminalCell& cell) {
    const Pen pen = Showable(frame.capabilities, cell.pen);
    return LooksBlank(pen, cell) &&
           (frame.capabilities.backgroundErase || pen.background.kind == ColourKind::Default);
}

// The glyph once and the terminal's repeat for the rest; empty when the terminal cannot. terminfo's rep
// takes the character as one byte, and terminals that repeat ASCII do not all repeat more (tmux does not),
// so only ASCII is repeated, unless the terminal says it repeats every byte.
std::string RepeatForm(const Frame& frame, const TerminalCell& cell, int count) {
    const std::string& repeat = frame.capabilities.repeat;
    if (repeat.empty() || count < 2 || cell.alternate) return {};
    if (cell.length != 1) return {};
    if (static_cast<unsigned char>(cell.glyph[0]) >= 0x80 && !frame.capabilities.repeatsEveryByte) return {};
    return Expand(repeat, cell.glyph[0], count);
}

void MarkShown(Frame& frame, int row, int from, int to) {
    for (int column = from; column < to; ++column) {
        if (frame.changesLeft > 0 && Changed(frame, row, column)) --frame.changesLeft;
        frame.state.shown.at(row, column) = frame.next.at(row, column);
    }
}

int ChangesIn(const Frame& frame, int row, int from, int to) {
    int changes = 0;
    for (int column = from; column < to; ++column) changes += Changed(frame, row, column);
    return changes;
}

// The bytes of the move after the frame's last change: to the cursor's place, or none where the frame
// leaves the cursor outside the screen.
std::size_t FinalMoveBytes(const Frame& frame, bool known, int row, int column) {
    const TerminalScreen& next = frame.next;
    if (!CursorOnScreen(next)) return 0;
    return MoveBytesFrom(frame, known, row, column, next.cursorRow, next.cursorColumn).size();
}

// The bottom right cell with the auto margins off for it.
void WriteLastCell(Frame& frame, int row, int column) {
    const TerminalCell& cell = frame.next.at(row, column);
    SetPenFor(frame, cell, nullptr);
    SetAlternate(frame, cell.alternate);
    frame.out += frame.capabilities.autoMarginsOff;
    frame.out.append(cell.glyph.data(), cell.length);
    frame.out += frame.capabilities.autoMarginsOn;
    MarkShown(frame, row, column, column + 1);
    frame.state.cursorKnown = false;
}

enum class RunForm { Glyphs, Repeat, Erase, EraseLine };

// Writes the changed cells from `column` that equal the first one in the cheapest form; returns the column
// after them.
int WriteRun(Frame& frame, int row, int column) {
    if (IsLastCell(frame, row, column) && WrapsAtLastCell(frame.capabilities)) {
        WriteLastCell(frame, row, column);
        return column + 1;
    }
    const Capabilities& capabilities = frame.capabilities;
    const TerminalCell& cell = frame.next.at(row, column);
    const int end = RunEnd(frame, row, column);
    int last = end;
    while (last > column + 1 && !Changed(frame, row, last - 1)) --last;
    const int count = last - column;
    const int following = NextChange(frame, row, last);
    SetPenFor(frame, cell, following < frame.next.width ? &frame.next.at(row, following) : nullptr);
    SetAlternate(frame, cell.alternate);

    const std::string glyph(cell.glyph.data(), cell.length);
    std::string bytes = Repeated(glyph, count);
    RunForm form = RunForm::Glyphs;
    const std::string repeat = RepeatForm(frame, cell, count);
    if (!repeat.empty() && repeat.size() < bytes.size()) {
        bytes = repeat;
        form = RunForm::Repeat;
    }
    if (Erasable(frame, cell) && !capabilities.eraseChars.empty()) {
        // Erasing leaves the cursor where it was: count the move over the run as well, or for the frame's
        // last change the move to the cursor's place from either end.
        const std::string erase = Expanded(frame, capabilities.eraseChars, count);
        std::size_t eraseBytes = erase.size() + HorizontalMove(frame, row, column, last).best.size();
        std::size_t writeBytes = bytes.size();
        if (frame.changesLeft >= 0 && frame.changesLeft == ChangesIn(frame, row, column, last)) {
            const bool wraps = last == frame.next.width && capabilities.autoMargins;
            eraseBytes = erase.size() + FinalMoveBytes(frame, true, row, column);
            writeBytes += FinalMoveBytes(frame, !wraps, row, std::min(last, frame.next.width - 1));
        }
        if (eraseBytes < writeBytes) {
            bytes = erase;
            form = RunForm::Erase;
        }
    }
    if (Erasable(frame, cell) && end == frame.next.width && !capabilities.clearToEnd.empty() &&
        capabilities.clearToEnd.size() <= bytes.size()) {
        bytes = capabilities.clearToEnd;
        form = RunForm::EraseLine;
        last = end;
    }
    frame.out += bytes;
    MarkShown(frame, row, column, last);
    if (form == RunForm::Glyphs || form == RunForm::Repeat) Advance(frame, row, last);
    return last;
}

void WriteRow(Frame& frame, int row) {
    for (int column = NextChange(frame, row, 0); column < frame.next.width;
         column = NextChange(frame, row, column)) {
        MoveTo(frame, row, column);
        column = WriteRun(frame, row, column);
    }
}

// The rows from `first` down, then the ones above it.
void WriteChanges(Frame& frame, int first) {
    const int height = frame.next.height;
    for (int i = 0; i < height; ++i) WriteRow(frame, (first + i) % height);
}

// Each row from left to right, but the rows in turns: the next piece written is the one whose move and
// pen cost least from where the last left off, so that changes standing in a column are written down
// the column, and cells in the pen the terminal has before the others.
void WriteNearestFirst(Frame& frame) {
    const TerminalScreen& next = frame.next;
    std::vector<int> pending(static_cast<std::size_t>(next.height));
    for (int row = 0; row < next.height; ++row)
        pending[static_cast<std::size_t>(row)] = NextChange(frame, row, 0);
    int first = 0;  // the first row with pieces left
    for (;;) {
        while (first < next.height && pending[static_cast<std::size_t>(first)] >= next.width) ++first;
        if (first == next.height) return;
        int bestRow = -1;
        std::size_t bestCost = 0;
        const auto weigh = [&](int row) {
            const int column = pending[static_cast<std::size_t>(row)];
            if (column >= next.width) return;
            const std::size_t cost =
                MoveBytes(frame, row, column).size() + PenBytes(frame, next.at(row, column));
            if (bestRow < 0 || cost < bestCost) {
                bestRow = row;
                bestCost = cost;
            }
        };
        for (int row = first; row < next.height; ++row) weigh(row);
        MoveTo(frame, bestRow, pending[static_cast<std::size_t>(bestRow)]);
        const int end = WriteRun(frame, bestRow, pending[static_cast<std::size_t>(bestRow)]);
        pending[static_cast<std::size_t>(bestRow)] = NextChange(frame, bestRow, end);
    }
}

// The pieces in the pen in use first, row by row, then those of the first piece left in its pen, and so
// on: where rows hold cells of two pens in turn (a border and the text inside it), each pen is set once.
void WriteByPen(Frame& frame) {
    const TerminalScreen& next = frame.next;
    for (;;) {
        int firstRow = -1;
        int firstColumn = 0;
        for (int row = 0; row < next.height; ++row) {
            for (int column = NextChange(frame, row, 0); column < next.width;) {
                if (firstRow < 0) {
                    firstRow = row;
                    firstColumn = column;
                }
                if (!PenDoes(frame, next.at(row, column))) {
                    column = NextChange(frame, row, column + 1);
                    continue;
                }
                MoveTo(frame, row, column);
                column = NextChange(frame, row, WriteRun(frame, row, column));
            }
        }
        if (firstRow < 0) return;
        if (Changed(frame, firstRow, firstColumn)) {
            MoveTo(frame, firstRow, firstColumn);
            WriteRun(frame, firstRow, firstColumn);
        }
    }
}

// The stretches of changed cells column by column from the left, each column down, or down and up in
// turn (`turning`) with the first towards the far end from the cursor: where the changes stand in
// columns (the numbers of a list paged on) a line feed or a reverse index and a few backspaces reach
// each from the last. Going down costs a byte less a row (a line feed against a reverse index), going
// up spares the way back to the top.
void WriteByColumns(Frame& frame, bool turning) {
    const TerminalScreen& next = frame.next;
    std::vector<std::pair<int, int>> pieces;  // (column, row)
    for (int row = 0; row < next.height; ++row) {
        for (int column = NextChange(frame, row, 0); column < next.width;
             column = NextChange(frame, row, column + 1)) {
            if (column == 0 || !Changed(frame, row, column - 1)) pieces.emplace_back(column, row);
        }
    }
    std::sort(pieces.begin(), pieces.end());
    bool down = !turning || !frame.state.cursorKnown || frame.state.row < next.height / 2;
    for (std::size_t first = 0; first < pieces.size();) {
        std::size_t end = first;
        while (end < pieces.size() && pieces[end].first == pieces[first].first) ++end;
        std::vector<std::pair<int, int>> column(pieces.begin() + static_cast<std::ptrdiff_t>(first),
                                                pieces.begin() + static_cast<std::ptrdiff_t>(end));
        std::sort(column.begin(), column.end(), [down](const auto& a, const auto& b) {
            return down ? a.second < b.second : a.second > b.second;
        });
        // Each run of a stretch from where the cursor is: an erase leaves it at the erased run's start.
        for (const auto& [start, row] : column) {
            for (int at = start; at < next.width && Changed(frame, row, at);) {
                MoveTo(frame, row, at);
                at = WriteRun(frame, row, at);
            }
        }
        down = turning ? !down : down;
        first = end;
    }
}

// Enough pieces to change that their order may pay, and few enough that weighing each against every row
// stays cheap (400 pieces on 25 rows).
bool FewPieces(WriterState& state, const TerminalScreen& next, const Capabilities& capabilities) {
    std::string unused;
    const Frame frame{state, next, capabilities, unused, {}, nullptr};
    int pieces = 0;
    for (int row = 0; row < next.height; ++row) {
        for (int column = 0; column < next.width; ++column) {
            if (!Changed(frame, row, column)) continue;
            const bool goesOn = column > 0 && Changed(frame, row, column - 1) &&
                                next.at(row, column - 1) == next.at(row, column);
            if (!goesOn && ++pieces * next.height > 10000) return false;
        }
    }
    return pieces > 1;
}

// The first row whose first change wants the pen the terminal already has. Starting there saves a pen
// change where two rows trade their looks, as a menu bar does when it moves down.
int RowInPen(WriterState& state, const TerminalScreen& next, const Capabilities& capabilities) {
    if (!state.penKnown) return 0;
    std::string unused;
    const Frame frame{state, next, capabilities, unused, {}, nullptr};
    for (int row = 0; row < next.height; ++row) {
        const int column = NextChange(frame, row, 0);
        if (column < next.width && Showable(capabilities, next.at(row, column).pen) == state.pen) return row;
    }
    return 0;
}

void PlaceCursor(Frame& frame) {
    const TerminalScreen& next = frame.next;
    if (CursorOnScreen(next)) MoveTo(frame, next.cursorRow, next.cursorColumn);
}

// A band of rows that moved one row up (or down) between the frames; the row that comes in is new.
struct Band {
    int top;
    int bottom;
    bool up;
};

int EqualCells(const TerminalScreen& a, int rowA, const TerminalScreen& b, int rowB) {
    int equal = 0;
    for (int column = 0; column < a.width; ++column) equal += a.at(rowA, column) == b.at(rowB, column);
    return equal;
}

// The longest run of rows that match the shown rows one further down (shift +1: moved up) or up (-1),
// at least half of their cells and no worse than without the shift, one of them better.
Band FindBand(const TerminalScreen& shown, const TerminalScreen& next, int shift) {
    Band best{0, -1, shift > 0};
    int start = -1;
    bool better = false;
    for (int row = 0; row <= next.height; ++row) {
        const int source = row + shift;
        const bool inside = row < next.height && source >= 0 && source < next.height;
        const int shifted = inside ? EqualCells(next, row, shown, source) : 0;
        const int unshifted = inside ? EqualCells(next, row, shown, row) : 0;
        if (inside && shifted * 2 >= next.width && shifted >= unshifted) {
            if (start < 0) start = row;
            better = better || shifted > unshifted;
            continue;
        }
        if (start >= 0 && better && row - start > best.bottom - best.top) {
            best = shift > 0 ? Band{start, row, true} : Band{start - 1, row - 1, false};
        }
        start = -1;
        better = false;
    }
    return best;
}

bool CanScroll(const Capabilities& capabilities, int height, const Band& band) {
    if (band.bottom <= band.top) return false;
    const bool whole = band.top == 0 && band.bottom == height - 1;
    const std::string& scroll = band.up ? capabilities.scrollForward : capabilities.scrollReverse;
    return !scroll.empty() && (whole || !capabilities.scrollRegion.empty());
}

// The row that comes in is blank in the pen's background where the terminal erases with it.
void ShiftShownRows(WriterState& state, const Band& band, const Capabilities& capabilities) {
    TerminalScreen& shown = state.shown;
    TerminalCell erased = UnknownCell();
    if (capabilities.backgroundErase && state.penKnown) {
        Pen background;
        background.background = state.pen.background;
        erased = MakeCell(" ", background);
    }
    const int step = band.up ? 1 : -1;
    const int first = band.up ? band.top : band.bottom;
    const int incoming = band.up ? band.bottom : band.top;
    for (int row = first; row != incoming; row += step) {
        for (int column = 0; column < shown.width; ++column)
            shown.at(row, column) = shown.at(row + step, column);
    }
    for (int column = 0; column < shown.width; ++column) shown.at(incoming, column) = erased;
}

// The terminal scrolls the band itself, and the region stays for the next frame's scroll: no write can
// scroll it, as the wrap waits for the next glyph in the last column, and the moves keep to its margins.
// Where the last column wraps at once the region is given back before anything is written.
void Scroll(Frame& frame, const Band& band, bool writeIncoming) {
    const Capabilities& capabilities = frame.capabilities;
    WriterState& state = frame.state;
    SetRegion(frame, band.top, band.bottom);
    const int incoming = band.up ? band.bottom : band.top;
    MoveTo(frame, incoming, state.cursorKnown ? state.column : 0);
    frame.out += band.up ? capabilities.scrollForward : capabilities.scrollReverse;
    ShiftShownRows(state, band, capabilities);
    if (WrapsAtLastCell(capabilities)) {
        SetRegion(frame, 0, frame.next.height - 1);
    } else if (writeIncoming) {
        WriteRow(frame, incoming);
    }
}

// Starts from nothing known: the region back to the whole screen, a reset pen, and a clear.
void StartOver(WriterState& state, const TerminalScreen& next, const Capabilities& capabilities,
               std::string& out) {
    state = WriterState{};
    state.shown = BlankScreen(next.width, next.height, UnknownCell());
    Frame frame{state, next, capabilities, out, AnsiFormsOf(capabilities), nullptr};
    out += WholeScreenRegion(capabilities, next.height);
    SetPen(frame, Pen{});
    if (capabilities.clearScreen.empty()) return;
    out += capabilities.clearScreen;
    state.shown = BlankScreen(next.width, next.height);
    state.cursorKnown = true;
}

// One way of writing the frame: with a band scrolled first or without, the rows from firstRow on, the
// nearest piece first, or the pieces by their pens or by their columns.
enum class Order { Rows, NearestFirst, ByPen, DownColumns, TurningColumns };

struct Plan {
    const Band* band;
    int firstRow;
    Order order;
    bool wholeScreen = false;  // the scrolling region a frame kept given back first, freeing the moves
};

// The frame written onto a copy of the state in that way.
std::string Attempt(WriterState& state, const TerminalScreen& next, const Capabilities& capabilities,
                    const AnsiForms& ansi, Expansions& expansions, const Plan& plan) {
    std::string out;
    Frame frame{state, next, capabilities, out, ansi, &expansions};
    if (plan.wholeScreen) SetRegion(frame, 0, next.height - 1);
    if (plan.band != nullptr) Scroll(frame, *plan.band, plan.order != Order::ByPen);
    frame.changesLeft = 0;
    for (int row = 0; row < next.height; ++row) frame.changesLeft += ChangesIn(frame, row, 0, next.width);
    if (plan.order == Order::NearestFirst) {
        WriteNearestFirst(frame);
    } else if (plan.order == Order::ByPen) {
        WriteByPen(frame);
    } else if (plan.order == Order::DownColumns || plan.order == Order::TurningColumns) {
        WriteByColumns(frame, plan.order == Order::TurningColumns);
    } else {
        WriteChanges(frame, plan.firstRow);
    }
    PlaceCursor(frame);
    // Cells that only look alike are taken as the new ones, so that the rows compare as they are.
    for (int row = 0; row < next.height; ++row) {
        for (int column = 0; column < next.width; ++column) {
            if (Writable(frame, row, column)) state.shown.at(row, column) = next.at(row, column);
        }
    }
    return out;
}

}  // namespace

TerminalCell MakeCell(std::string_view glyph, const Pen& pen, bool alternate) {
    TerminalCell cell;
    cell.length = static_cast<uint8_t>(std::min(glyph.size(), cell.glyph.size()));
    for (std::size_t i = 0; i < cell.length; ++i) cell.glyph[i] = glyph[i];
    cell.alternate = alternate;
    cell.pen = pen;
    return cell;
}

TerminalScreen BlankScreen(int width, int height, const TerminalCell& blank) {
    TerminalScreen screen;
    screen.width = width;
    screen.height = height;
    screen.cells.assign(static_cast<std::size_t>(width * height), blank);
    return screen;
}

void ForgetTerminal(WriterState& state) {
    state = WriterState{};
}

void ReleaseTerminal(WriterState& state, const Capabilities& capabilities, std::string& out) {
    if (state.regionTop != 0 || state.regionBottom >= 0)
        out += WholeScreenRegion(capabilities, state.shown.height);
    ForgetTerminal(state);
}

std::string WholeScreenRegion(const Capabilities& capabilities, int height) {
    return RegionForm(capabilities, AnsiFormsOf(capabilities).scrollRegion, 0, height - 1, height);
}

void WriteFrame(WriterState& state, const TerminalScreen& next, const Capabilities& capabilities,
                std::string& out) {
    if (next.width <= 0 || next.height <= 0) return;
    if (state.shown.width != next.width || state.shown.height != next.height) {
        StartOver(state, next, capabilities, out);
    }
    const AnsiForms ansi = AnsiFormsOf(capabilities);
    Expansions expansions;
    std::vector<Plan> plans = {{nullptr, 0, Order::Rows}};
    const int penRow = RowInPen(state, next, capabilities);
    if (penRow > 0) plans.push_back({nullptr, penRow, Order::Rows});
    const bool fewPieces = FewPieces(state, next, capabilities);
    if (fewPieces) {
        plans.push_back({nullptr, 0, Order::NearestFirst});
        plans.push_back({nullptr, 0, Order::ByPen});
        plans.push_back({nullptr, 0, Order::DownColumns});
        plans.push_back({nullptr, 0, Order::TurningColumns});
    }
    if (state.regionTop != 0 || state.regionBottom >= 0) {
        const std::size_t inPlace = plans.size();
        for (std::size_t i = 0; i < inPlace; ++i) {
            Plan whole = plans[i];
            whole.wholeScreen = true;
            plans.push_back(whole);
        }
    }
    Band bands[2];
    for (Band& band : bands) {
        band = FindBand(state.shown, next, &band == bands ? 1 : -1);
        if (!CanScroll(capabilities, next.height, band)) continue;
        // Once the band has moved few pieces are left, however many there were before.
        plans.push_back({&band, 0, Order::Rows});
        plans.push_back({&band, 0, Order::ByPen});
        if (fewPieces) plans.push_back({&band, 0, Order::NearestFirst});
    }
    WriterState bestState;
    std::string best;
    for (const Plan& plan : plans) {
        WriterState trial = state;
        std::string written = Attempt(trial, next, capabilities, ansi, expansions, plan);
        if (&plan != plans.data() && written.size() >= best.size()) continue;
        best = std::move(written);
        bestState = std::move(trial);
    }
    out += best;
    state = std::move(bestState);
}

}  // namespace quorvix
