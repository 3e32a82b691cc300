// The frame writer's time: it weighs several orders of writing for every frame and keeps the shortest,
// so its work grows with the screen's size. A key's frame has to be written before the next key is read,
// so a frame that takes longer than keys come (a held key repeats about 30 times a second) makes the keys
// queue behind the screen. The goal is one frame within 16 ms, a 60 Hz screen's time, at every size a
// screen can have: 80 x 25 on a terminal, and up to 255 x 255 in the door, as large as a caller may say.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/output_writer.h"
#include "door/ansi_bbs.h"

// Last: terminfo's header makes macros of capability names such as lines.
#include <curses.h>
#include <term.h>

namespace quorvix {
namespace {

bench::FigureRecorder recorder;

Capabilities xterm;
Capabilities cterm;

Pen Colours(uint32_t foreground, uint32_t background) {
    Pen pen;
    pen.foreground = {ColourKind::Indexed, foreground};
    pen.background = {ColourKind::Indexed, background};
    return pen;
}

// A page of a listing as the program draws one: a border in one pen, a title bar, and lines of text
// whose words differ from line to line, starting at `first`.
TerminalScreen Page(int width, int height, int first) {
    TerminalScreen screen = BlankScreen(width, height, MakeCell(" ", Colours(7, 1)));
    const Pen border = Colours(15, 1);
    const Pen text = Colours(14, 1);
    const Pen bar = Colours(0, 7);
    for (int column = 0; column < width; ++column) {
        screen.at(0, column) = MakeCell("\xe2\x95\x90", border);
        screen.at(height - 1, column) = MakeCell("\xe2\x95\x90", border);
    }
    for (int row = 1; row < height - 1; ++row) {
        screen.at(row, 0) = MakeCell("\xe2\x95\x91", border);
        screen.at(row, width - 1) = MakeCell("\xe2\x95\x91", border);
        const std::string line = "Line " + std::to_string(first + row) + " of the list: system " +
                                 std::to_string((first + row) * 37 % 1000) + " in net " +
                                 std::to_string((first + row) * 11 % 400);
        for (int column = 1; column < width - 1 && column - 1 < static_cast<int>(line.size()); ++column) {
            screen.at(row, column) =
                MakeCell(std::string(1, line[static_cast<std::size_t>(column - 1)]), row == 1 ? bar : text);
        }
    }
    screen.cursorRow = height;  // hidden below the screen, as lists leave it
    return screen;
}

// Frames in turn, each written from the one before, as keys make them: `step` lines on at a time.
void Frames(benchmark::State& state, const Capabilities& capabilities, int width, int height, int step) {
    std::vector<TerminalScreen> frames;
    for (int n = 0; n < 16; ++n) frames.push_back(Page(width, height, n * step));
    WriterState writer;
    std::string out;
    WriteFrame(writer, frames[0], capabilities, out);
    std::size_t next = 1;
    for (auto _ : state) {
        out.clear();
        WriteFrame(writer, frames[next], capabilities, out);
        benchmark::DoNotOptimize(out.data());
        next = (next + 1) % frames.size();
    }
}

void ScrollXterm(benchmark::State& state) {
    Frames(state, xterm, 80, 25, 1);
}
void PageXterm(benchmark::State& state) {
    Frames(state, xterm, 80, 25, 23);
}
void ScrollCterm(benchmark::State& state) {
    Frames(state, cterm, 80, 25, 1);
}
void ScrollLargest(benchmark::State& state) {
    Frames(state, cterm, 255, 255, 1);
}
void PageLargest(benchmark::State& state) {
    Frames(state, cterm, 255, 255, 253);
}

BENCHMARK(ScrollXterm)->Name("a list scrolled by a line, 80 x 25, xterm")->Unit(benchmark::kMillisecond);
BENCHMARK(PageXterm)->Name("a list paged, 80 x 25, xterm")->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollCterm)
    ->Name("a list scrolled by a line, 80 x 25, CTerm caller")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ScrollLargest)
    ->Name("a list scrolled by a line, 255 x 255, CTerm caller")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PageLargest)->Name("a list paged, 255 x 255, CTerm caller")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvix

int main(int argc, char** argv) {
    using namespace quorvix;
    benchmark::Initialize(&argc, argv);
    int status = 0;
    if (setupterm("xterm-256color", STDOUT_FILENO, &status) != 0) {
        std::fprintf(stderr, "writer_bench: no terminfo entry for xterm-256color\n");
        return 1;
    }
    xterm = CapabilitiesFromTerminfo();
    cterm = AnsiBbsCapabilities();
    AddClientCapabilities(cterm, ClientKind::CTerm);
    benchmark::RunSpecifiedBenchmarks(&recorder);
    for (const std::string& name : recorder.Names()) {
        bench::ReportGoal(name.c_str(), recorder.Seconds(name) * 1e3, bench::Goal::AtMost, 16, "ms");
    }
    benchmark::Shutdown();
    return bench::GoalsMissed() == 0 ? 0 : 1;
}
