// LoadNodelist on a generated 50,000-entry list beside two scans of the same file (read it, count
// commas and line feeds): a plain loop, and AVX2 compares with a population count where the CPU has
// them. Prints the throughputs, the reader's ratio to each scan and the bytes per entry after the
// usual benchmark table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <immintrin.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "console/scripted_frontend.h"
#include "counting_heap.h"
#include "fileio/files.h"
#include "listings/nodelist.h"
#include "listings/nodelist_sources.h"
#include "nodelist_generator.h"

using quorvix::bench::heapAllocations;
using quorvix::bench::heapLiveBytes;

namespace {

using quorvix::NodeList;

constexpr std::size_t BenchEntries = 50000;
constexpr const char* FileName = "QUORLIST.001";

std::filesystem::path workDir;
std::size_t fileBytes = 0;
std::size_t expectedEntries = 0;
std::map<std::string, double> bytesPerSecond;

std::size_t CountEntries(const NodeList& list) {
    std::size_t count = 0;
    for (const quorvix::NodeEntry* entry = list.head; entry != nullptr; entry = entry->next) ++count;
    return count;
}

void LoadAndRelease(benchmark::State& state) {
    for (auto _ : state) {
        NodeList list = quorvix::LoadNodelist();
        benchmark::DoNotOptimize(list.tail);
        state.PauseTiming();
        if (CountEntries(list) != expectedEntries) state.SkipWithError("wrong number of entries");
        state.ResumeTiming();
        quorvix::ReleaseNodelist(list);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
}

void RawScan(benchmark::State& state) {
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        int fd = open(FileName, O_RDONLY);
        std::size_t commas = 0, lineFeeds = 0;
        for (ssize_t count; (count = read(fd, buffer.data(), buffer.size())) > 0;) {
            for (ssize_t i = 0; i < count; ++i) {
                commas += buffer[i] == ',';
                lineFeeds += buffer[i] == '\n';
            }
        }
        close(fd);
        benchmark::DoNotOptimize(commas);
        benchmark::DoNotOptimize(lineFeeds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
}

// Counts the commas and line feeds of the bytes 32 at a time; only called where the CPU has AVX2, so
// the rest of the program stays portable.
[[gnu::target("avx2,popcnt")]] void CountAvx2(const char* bytes, std::size_t size, std::size_t& commas,
                                              std::size_t& lineFeeds) {
    const __m256i comma = _mm256_set1_epi8(',');
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        commas += static_cast<std::size_t>(
            _mm_popcnt_u32(static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, comma)))));
        lineFeeds += static_cast<std::size_t>(
            _mm_popcnt_u32(static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, lineFeed)))));
    }
    for (; i < size; ++i) {
        commas += bytes[i] == ',';
        lineFeeds += bytes[i] == '\n';
    }
}

void Avx2Scan(benchmark::State& state) {
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        int fd = open(FileName, O_RDONLY);
        std::size_t commas = 0, lineFeeds = 0;
        for (ssize_t count; (count = read(fd, buffer.data(), buffer.size())) > 0;) {
            CountAvx2(buffer.data(), static_cast<std::size_t>(count), commas, lineFeeds);
        }
        close(fd);
        benchmark::DoNotOptimize(commas);
        benchmark::DoNotOptimize(lineFeeds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileBytes));
}

BENCHMARK(LoadAndRelease)->Name("LoadNodelist/50000")->Unit(benchmark::kMillisecond);
BENCHMARK(RawScan)->Name("RawScan/50000")->Unit(benchmark::kMillisecond);

class Recorder : public benchmark::ConsoleReporter {
   public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto rate = run.counters.find("bytes_per_second");
            if (!run.error_occurred && rate != run.counters.end()) {
                bytesPerSecond[run.benchmark_name()] = rate->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The heap of a list of empty entries, one ",,,,,," line each, against the file's size.
void ReportEmptyEntries() {
    constexpr std::size_t lines = 1000000;
    std::string text;
    for (std::size_t line = 0; line < lines; ++line) text += ",,,,,,\r\n";
    std::ofstream("QUORLIST.002", std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    const std::size_t liveBefore = heapLiveBytes;
    NodeList list = quorvix::LoadNodelist();
    const double heap = static_cast<double>(heapLiveBytes - liveBefore);
    const std::size_t entries = CountEntries(list);
    quorvix::ReleaseNodelist(list);
    std::filesystem::remove("QUORLIST.002");
    std::printf(
        "%zu lines of \",,,,,,\": %zu entries, %.1f bytes per entry (goal at most 160), %.2f x the file\n",
        lines, entries, heap / static_cast<double>(entries), heap / static_cast<double>(text.size()));
}

void ReportMemory() {
    const std::size_t liveBefore = heapLiveBytes;
    const std::size_t allocationsBefore = heapAllocations;
    NodeList list = quorvix::LoadNodelist();
    const std::size_t liveLoaded = heapLiveBytes;
    const std::size_t allocationsLoaded = heapAllocations;
    const std::size_t entries = CountEntries(list);
    quorvix::ReleaseNodelist(list);
    const std::size_t liveAfter = heapLiveBytes;
    const double perEntry = static_cast<double>(liveLoaded - liveBefore) / static_cast<double>(entries);
    std::printf("entries %zu, sizeof(NodeEntry) %zu bytes\n", entries, sizeof(quorvix::NodeEntry));
    std::printf(
        "heap while loaded: %.1f bytes per entry as handed out, in blocks of many entries (goal at most "
        "160), "
        "%.3f allocations per entry\n",
        perEntry, static_cast<double>(allocationsLoaded - allocationsBefore) / static_cast<double>(entries));
    std::printf("after release: %zu bytes of the load still live\n", liveAfter - liveBefore);
    std::fflush(stdout);
}

void PrintRatio() {
    const double parse = bytesPerSecond["LoadNodelist/50000"];
    const double raw = bytesPerSecond["RawScan/50000"];
    const double avx2 = bytesPerSecond["Avx2Scan/50000"];
    if (parse <= 0 || raw <= 0) return;
    std::printf("parse %.1f MB/s, raw scan %.1f MB/s, ratio %.3f\n", parse / 1e6, raw / 1e6, parse / raw);
    if (avx2 <= 0) {
        std::printf("AVX2 scan skipped: this CPU has no AVX2\n");
        return;
    }
    std::printf("parse %.1f MB/s, AVX2 scan %.1f MB/s, ratio %.3f (goal at least 0.05)\n", parse / 1e6,
                avx2 / 1e6, parse / avx2);
}

bool PrepareFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvix-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return false;
    workDir = pattern;
    std::filesystem::current_path(workDir);
    const quorvix::bench::GeneratedNodelist list = quorvix::bench::GenerateNodelist(BenchEntries);
    std::ofstream(FileName, std::ios::binary)
        .write(list.text.data(), static_cast<std::streamsize>(list.text.size()));
    fileBytes = list.text.size();
    expectedEntries = list.entries;
    std::printf("generated %zu entries in %zu lines, %zu bytes\n", list.entries, list.lines, fileBytes);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!PrepareFile()) return 1;
    // The status protocol calls CheckIo after every read; with status 0 it must not draw, and no
    // terminal is needed.
    quorvix::StartScriptedConsole({});
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
        benchmark::RegisterBenchmark("Avx2Scan/50000", Avx2Scan)->Unit(benchmark::kMillisecond);
    }
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    PrintRatio();
    ReportMemory();
    ReportEmptyEntries();
    std::error_code ignored;
    std::filesystem::current_path(workDir.parent_path(), ignored);
    std::filesystem::remove_all(workDir, ignored);
    benchmark::Shutdown();
    return 0;
}
