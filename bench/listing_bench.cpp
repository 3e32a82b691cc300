// The listing viewer from key D to its first page on a generated 100 MB conference listing, beside a
// count of the same file's line feeds as `wc -l` makes it (read and memchr), in the same run; then
// the peak heap of one load against the file's size, for that listing and for a file of nothing but
// line feeds. Prints the time ratio and the memory ratios after the usual benchmark table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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
std::map<std::string, double> secondsPerRun;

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

// What `wc -l` does: read the file in large blocks and count the line feeds with memchr.
std::size_t CountLineFeeds(const char* name) {
    static std::vector<char> buffer(128 * 1024);
    const int fd = open(name, O_RDONLY);
    std::size_t lines = 0;
    for (ssize_t count; (count = read(fd, buffer.data(), buffer.size())) > 0;) {
        const char* end = buffer.data() + count;
        for (const char* at = buffer.data(); (at = static_cast<const char*>(std::memchr(at, '\n', end - at)));
             ++at) {
            ++lines;
        }
    }
    close(fd);
    return lines;
}

// Key D: the viewer reads the file and shows its first page, and Esc ends it.
void ShowFirstPage(const char* name) {
    quorvix::StartScriptedConsole({quorvix::KeyEsc});
    quorvix::ListingViewer(name);
}

void CountLines(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(CountLineFeeds(ListingName));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes(ListingName)));
}

void FirstPage(benchmark::State& state) {
    for (auto _ : state) ShowFirstPage(ListingName);
    if (quorvix::Script().shots.size() != 1) state.SkipWithError("the first page was not shown");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes(ListingName)));
}

BENCHMARK(CountLines)->Name("CountLines/100MB")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstPage)->Name("ListingFirstPage/100MB")->Unit(benchmark::kMillisecond)->UseRealTime();

class Recorder : public benchmark::ConsoleReporter {
   public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) {
                secondsPerRun[run.benchmark_name()] =
                    run.real_accumulated_time / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatio() {
    const double count = secondsPerRun["CountLines/100MB/real_time"];
    const double page = secondsPerRun["ListingFirstPage/100MB/real_time"];
    if (count <= 0 || page <= 0) return;
    std::printf("key D to first page %.1f ms, counting lines %.1f ms, ratio %.2f (goal at most 5)\n",
                page * 1e3, count * 1e3, page / count);
}

void ReportPeak(const char* name, const char* what) {
    const std::size_t before = heapLiveBytes;
    heapPeakBytes = before;
    ShowFirstPage(name);
    const double peak = static_cast<double>(heapPeakBytes - before);
    const double file = static_cast<double>(FileBytes(name));
    std::printf("%s: %zu bytes, peak heap of the load %.0f bytes, %.3f x the file%s\n", what, FileBytes(name),
                peak, peak / file, std::strcmp(name, ListingName) == 0 ? " (goal at most 1.1)" : "");
}

bool PrepareFiles() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvix-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return false;
    workDir = pattern;
    std::filesystem::current_path(workDir);
    WriteListing();
    WriteLineFeeds();
    std::printf("generated %s of %zu bytes in %zu lines, %s of %zu line feeds\n", ListingName,
                FileBytes(ListingName), CountLineFeeds(ListingName), LineFeedsName, FileBytes(LineFeedsName));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!PrepareFiles()) return 1;
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    PrintRatio();
    ReportPeak(ListingName, "listing");
    ReportPeak(LineFeedsName, "line feeds only (a line end costs its 4-byte start)");
    std::fflush(stdout);
    std::error_code ignored;
    std::filesystem::current_path(workDir.parent_path(), ignored);
    std::filesystem::remove_all(workDir, ignored);
    benchmark::Shutdown();
    return 0;
}
