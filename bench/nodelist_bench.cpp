// LoadNodelist (in real time: it reads a long list on several cores) beside two scans of the same file (read
// it, count commas and line feeds): a plain loop, and AVX2 compares with a population count where the CPU has
// them; on a generated 50,000-entry list and on a real list's lines repeated to as many entries. Then the
// heap the browser holds for a list (its entries and its lists of them) per entry, for the generated list, a
// real list as it is and a list of empty entries. Every figure is printed beside its goal after the usual
// benchmark table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <immintrin.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/scripted_frontend.h"
#include "counting_heap.h"
#include "listings/node_search.h"
#include "listings/nodelist.h"
#include "listings/nodelist_sources.h"
#include "nodelist_generator.h"

using quorvix::bench::Goal;
using quorvix::bench::heapAllocations;
using quorvix::bench::heapLiveBytes;
using quorvix::bench::ReportGoal;

namespace {

using quorvix::NodeList;

constexpr std::size_t BenchEntries = 50000;
constexpr const char* RealList = "nodelistdb_nodelist.002";

// One list to read, alone in a folder of its own, as the browser finds it.
struct ListFile {
    std::string name;
    std::filesystem::path folder;
    std::size_t bytes = 0;
    std::size_t entries = 0;
};

std::filesystem::path workDir;
std::vector<ListFile> lists;
quorvix::bench::FigureRecorder recorder;

std::size_t CountEntries(const NodeList& list) {
    std::size_t count = 0;
    for (const quorvix::NodeEntry* entry = list.head; entry != nullptr; entry = entry->next) ++count;
    return count;
}

void LoadAndRelease(benchmark::State& state, const ListFile& file) {
    std::filesystem::current_path(file.folder);
    for (auto _ : state) {
        NodeList list = quorvix::LoadNodelist();
        benchmark::DoNotOptimize(list.tail);
        state.PauseTiming();
        if (CountEntries(list) != file.entries) state.SkipWithError("wrong number of entries");
        state.ResumeTiming();
        quorvix::ReleaseNodelist(list);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
}

template <typename Count>
void Scan(benchmark::State& state, const ListFile& file, Count count) {
    std::filesystem::current_path(file.folder);
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        int fd = open("QUORLIST.001", O_RDONLY);
        std::size_t commas = 0, lineFeeds = 0;
        for (ssize_t read_ = 0; (read_ = read(fd, buffer.data(), buffer.size())) > 0;) {
            count(buffer.data(), static_cast<std::size_t>(read_), commas, lineFeeds);
        }
        close(fd);
        benchmark::DoNotOptimize(commas);
        benchmark::DoNotOptimize(lineFeeds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes));
}

void CountPlain(const char* bytes, std::size_t size, std::size_t& commas, std::size_t& lineFeeds) {
    for (std::size_t i = 0; i < size; ++i) {
        commas += bytes[i] == ',';
        lineFeeds += bytes[i] == '\n';
    }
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
    CountPlain(bytes + i, size - i, commas, lineFeeds);
}

// What the browser holds for the list in the current folder: the entries, the list of them and the
// list of those shown. Its heap per entry, and the number of entries.
double BrowserBytesPerEntry(std::size_t& entries, double* allocationsPerEntry = nullptr) {
    const std::size_t liveBefore = heapLiveBytes;
    const std::size_t allocationsBefore = heapAllocations;
    double perEntry = 0;
    {
        NodeList list = quorvix::LoadNodelist();
        std::vector<quorvix::NodeEntry*> listed;
        quorvix::ListEntries(list, listed);
        quorvix::ShownEntries shown;
        quorvix::ApplyFilter(listed, quorvix::NodeFilter{}, shown);
        entries = CountEntries(list);
        const double count = static_cast<double>(entries == 0 ? 1 : entries);
        perEntry = static_cast<double>(heapLiveBytes - liveBefore) / count;
        if (allocationsPerEntry != nullptr) {
            *allocationsPerEntry = static_cast<double>(heapAllocations - allocationsBefore) / count;
        }
        quorvix::ReleaseNodelist(list);
    }
    if (heapLiveBytes != liveBefore) {
        std::printf("after release: %zu bytes of the load still live\n", heapLiveBytes - liveBefore);
    }
    return perEntry;
}

void ReportMemory() {
    std::printf("\nsizeof(NodeEntry) %zu bytes; the heap as the allocator hands it out, rounding included\n",
                sizeof(quorvix::NodeEntry));
    for (const ListFile& file : lists) {
        if (file.name == "real lines") continue;
        std::filesystem::current_path(file.folder);
        std::size_t entries = 0;
        double allocations = 0;
        const double perEntry = BrowserBytesPerEntry(entries, &allocations);
        const std::string what = "browser's heap per entry, " + file.name + " (" + std::to_string(entries) +
                                 " entries, " + std::to_string(allocations).substr(0, 5) +
                                 " allocations each)";
        ReportGoal(what.c_str(), perEntry, Goal::AtMost, 160, "bytes");
    }
}

void ReportEmptyEntries() {
    constexpr std::size_t lines = 1000000;
    const std::filesystem::path folder = workDir / "empty";
    std::filesystem::create_directory(folder);
    std::filesystem::current_path(folder);
    std::string text;
    for (std::size_t line = 0; line < lines; ++line) text += ",,,,,,\r\n";
    if (!quorvix::bench::WriteFile("QUORLIST.001", text)) return;
    std::size_t entries = 0;
    const double perEntry = BrowserBytesPerEntry(entries);
    std::printf("%zu lines of \",,,,,,\": %zu entries, %.2f x the file (no goal of its own)\n", lines,
                entries, perEntry * static_cast<double>(entries) / static_cast<double>(text.size()));
    ReportGoal("browser's heap per entry, empty entries", perEntry, Goal::AtMost, 160, "bytes");
}

void ReportRatios() {
    std::printf("\n");
    for (const ListFile& file : lists) {
        const double parse = recorder.BytesPerSecond("LoadNodelist/" + file.name + "/real_time");
        const double raw = recorder.BytesPerSecond("RawScan/" + file.name + "/real_time");
        const double avx2 = recorder.BytesPerSecond("Avx2Scan/" + file.name + "/real_time");
        if (parse <= 0 || raw <= 0) continue;
        std::printf("%s: reader %.1f MB/s, plain scan %.1f MB/s (ratio %.3f, no goal), AVX2 scan %.1f MB/s\n",
                    file.name.c_str(), parse / 1e6, raw / 1e6, parse / raw, avx2 / 1e6);
        if (avx2 <= 0) {
            std::printf("AVX2 scan skipped: this CPU has no AVX2\n");
            continue;
        }
        ReportGoal(("reader against the AVX2 scan, " + file.name).c_str(), parse / avx2, Goal::AtLeast, 0.1,
                   "x");
    }
}

// The list in a folder of its own: the text written, or else the file linked there.
bool AddList(const std::string& name, const std::string& text, const std::filesystem::path& linked = {}) {
    ListFile file{name, workDir / std::to_string(lists.size()), text.size(), 0};
    std::filesystem::create_directory(file.folder);
    std::filesystem::current_path(file.folder);
    std::error_code failed;
    if (!linked.empty()) std::filesystem::create_symlink(linked, "QUORLIST.001", failed);
    if (failed || (linked.empty() && !quorvix::bench::WriteFile("QUORLIST.001", text))) return false;
    NodeList list = quorvix::LoadNodelist();
    file.entries = CountEntries(list);
    quorvix::ReleaseNodelist(list);
    std::printf("%s: %zu entries, %zu bytes\n", name.c_str(), file.entries, file.bytes);
    lists.push_back(file);
    return file.entries > 0;
}

bool PrepareLists() {
    workDir = quorvix::bench::EnterScratchFolder("quorvix-bench");
    if (workDir.empty()) return false;
    const quorvix::bench::GeneratedNodelist generated = quorvix::bench::GenerateNodelist(BenchEntries);
    if (!AddList("generated", generated.text)) return false;
    const std::filesystem::path realPath = std::filesystem::absolute(quorvix::bench::RealNodelist(RealList));
    std::ifstream in(realPath, std::ios::binary);
    const std::string real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (real.empty()) {
        std::printf("the real nodelist %s is missing\n", realPath.c_str());
        return false;
    }
    return AddList("real lines", quorvix::bench::RepeatLines(real, BenchEntries)) &&
           AddList(std::string("real list ") + RealList, real, realPath);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The status protocol calls CheckIo after every read; with status 0 it must not draw, and no
    // terminal is needed.
    quorvix::StartScriptedConsole({});
    if (!PrepareLists()) return 1;
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    for (const ListFile& file : lists) {
        if (file.name.starts_with("real list")) continue;
        benchmark::RegisterBenchmark(("LoadNodelist/" + file.name).c_str(), LoadAndRelease, file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("RawScan/" + file.name).c_str(), Scan<decltype(CountPlain)*>, file,
                                     CountPlain)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (avx2) {
            benchmark::RegisterBenchmark(("Avx2Scan/" + file.name).c_str(), Scan<decltype(CountAvx2)*>, file,
                                         CountAvx2)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::RunSpecifiedBenchmarks(&recorder);
    ReportRatios();
    ReportMemory();
    ReportEmptyEntries();
    quorvix::bench::LeaveScratchFolder(workDir);
    benchmark::Shutdown();
    return quorvix::bench::GoalsMissed() == 0 ? 0 : 1;
}
