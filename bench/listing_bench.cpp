// The listing viewer from key D to its first page on a generated 100 MB conference listing, beside
// GNU `wc -l` counting the same file's lines as a process of its own, in the same run; then the peak
// heap of one load against the file's size, for that listing and for a file of nothing but line
// feeds. Prints the time ratio and the memory ratios beside their goals after the usual benchmark
// table, and the first page on one thread, as under an address-space limit, where no helper makes the
// text's pages ready.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/scripted_frontend.h"
#include "counting_heap.h"
#include "listings/listing_viewer.h"

using quorvix::bench::heapLiveBytes;
using quorvix::bench::heapPeakBytes;

namespace {

constexpr const char* ListingName = "QUORVIX.CNF";
constexpr const char* LineFeedsName = "QUORVIX.BBS";
constexpr std::size_t ListingBytes = 100 * 1000 * 1000;
constexpr std::size_t LineFeedBytes = 20 * 1000 * 1000;

std::filesystem::path workDir;
quorvix::bench::FigureRecorder recorder;

// Lines as a conference list has them: number, echo tag, title, moderator.
void WriteListing() {
    static const char* const Topics[] = {"C and C++ programming",    "Assembly language",
                                         "Pascal and Modula",        "Networking and FidoNet software",
                                         "BBS software development", "Hardware help",
                                         "Operating systems",        "Databases and file formats"};
    std::ofstream out(ListingName, std::ios::binary);
    std::string line;
    for (std::size_t written = 0, n = 1; written < ListingBytes; ++n) {
        char text[160];
        const int length = std::snprintf(text, sizeof text, "%06zu  QUORVIX.%03zu  %-34s  Moderator %zu\r\n",
                                         n, n % 1000, Topics[n % 8], n % 977);
        out.write(text, length);
        written += static_cast<std::size_t>(length);
    }
}

void WriteLineFeeds() {
    std::ofstream(LineFeedsName, std::ios::binary)
        .write(std::string(LineFeedBytes, '\n').data(), LineFeedBytes);
}

std::size_t FileBytes(const char* name) {
    return static_cast<std::size_t>(std::filesystem::file_size(name));
}

// Key D: the viewer reads the file and shows its first page, and Esc ends it.
void ShowFirstPage(const char* name) {
    quorvix::StartScriptedConsole({quorvix::KeyEsc});
    quorvix::ListingViewer(name);
}

void WcLines(benchmark::State& state) {
    std::size_t lines = 0;
    for (auto _ : state) {
        if (quorvix::bench::TimeWcLines(ListingName, lines) < 0) {
            state.SkipWithError("wc -l could not be run");
            break;
        }
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes(ListingName)));
}

void FirstPage(benchmark::State& state) {
    for (auto _ : state) ShowFirstPage(ListingName);
    if (quorvix::Script().shots.size() != 1) state.SkipWithError("the first page was not shown");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes(ListingName)));
}

// Under an address-space limit, which the load takes for a sign to stay on one thread.
void FirstPageOnOneThread(benchmark::State& state) {
    rlimit saved{};
    getrlimit(RLIMIT_AS, &saved);
    rlimit limited = saved;
    limited.rlim_cur = std::min<rlim_t>(saved.rlim_max, rlim_t{1} << 46);
    if (setrlimit(RLIMIT_AS, &limited) != 0) state.SkipWithError("the address space could not be limited");
    for (auto _ : state) ShowFirstPage(ListingName);
    setrlimit(RLIMIT_AS, &saved);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes(ListingName)));
}

BENCHMARK(WcLines)->Name("WcLines/100MB")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstPage)->Name("ListingFirstPage/100MB")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstPageOnOneThread)
    ->Name("ListingFirstPage/100MB/one thread")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void PrintRatio() {
    const double count = recorder.Seconds("WcLines/100MB/real_time");
    const double page = recorder.Seconds("ListingFirstPage/100MB/real_time");
    if (count <= 0 || page <= 0) return;
    std::printf("key D to the first page %.1f ms, wc -l as a process %.1f ms\n", page * 1e3, count * 1e3);
    quorvix::bench::ReportGoal("key D to the first page against wc -l, 100 MB listing", page / count,
                               quorvix::bench::Goal::AtMost, 4, "x");
    const double alone = recorder.Seconds("ListingFirstPage/100MB/one thread/real_time");
    if (alone > 0) {
        std::printf(
            "on one thread (under an address-space limit) %.1f ms, %.2f x wc -l (no goal of its own)\n",
            alone * 1e3, alone / count);
    }
}

void ReportPeak(const char* name, const char* what) {
    const std::size_t before = heapLiveBytes;
    heapPeakBytes = before;
    ShowFirstPage(name);
    const double peak = static_cast<double>(heapPeakBytes - before);
    const double file = static_cast<double>(FileBytes(name));
    std::printf("%s: %zu bytes, peak heap of the load %.0f bytes, %.3f x the file\n", what, FileBytes(name),
                peak, peak / file);
    if (std::strcmp(name, ListingName) != 0) {
        std::printf("(no goal for a file of line feeds alone)\n");
    } else {
        quorvix::bench::ReportGoal("peak heap of key D against the file, 100 MB listing", peak / file,
                                   quorvix::bench::Goal::AtMost, 1.1, "x");
    }
}

bool PrepareFiles() {
    workDir = quorvix::bench::EnterScratchFolder("quorvix-bench");
    if (workDir.empty()) return false;
    WriteListing();
    WriteLineFeeds();
    std::size_t lines = 0;
    if (quorvix::bench::TimeWcLines(ListingName, lines) < 0) {
        std::printf("wc -l could not be run\n");
        return false;
    }
    std::printf("generated %s of %zu bytes in %zu lines, %s of %zu line feeds\n", ListingName,
                FileBytes(ListingName), lines, LineFeedsName, FileBytes(LineFeedsName));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!PrepareFiles()) return 1;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    PrintRatio();
    ReportPeak(ListingName, "listing");
    ReportPeak(LineFeedsName, "line feeds only (a line end costs its 4-byte start)");
    std::fflush(stdout);
    quorvix::bench::LeaveScratchFolder(workDir);
    benchmark::Shutdown();
    return quorvix::bench::GoalsMissed() == 0 ? 0 : 1;
}
