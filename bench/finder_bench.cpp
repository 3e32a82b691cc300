// Find, Go and a filter change in the nodelist browser on a generated 500,000-entry list: each must
// take at most 20 ms. Every case searches the whole list (a text or address that no entry holds, a
// filter that looks at every entry's flags), the slowest a key in the browser can be.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "console/scripted_frontend.h"
#include "listings/node_search.h"
#include "listings/nodelist.h"
#include "listings/nodelist_sources.h"
#include "nodelist_generator.h"

namespace {

using namespace quorvix;

constexpr std::size_t BenchEntries = 500000;

NodeList list;
std::vector<NodeEntry*> listed;
ShownEntries all;
std::map<std::string, double> milliseconds;

void FindMissingText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FindText(all, "no such system anywhere", +1));
}

void FindMissingAddress(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FindText(all, "9:9999/", +1));
}

void FindShortText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FindText(all, "qx", -1));
}

void GoToMissingAddress(benchmark::State& state) {
    const NodeAddress address{9, 9999, 9999};
    for (auto _ : state) benchmark::DoNotOptimize(FindAddress(all, address));
}

void FilterHubsWithFlags(benchmark::State& state) {
    const NodeFilter filter{KindBit(RegionalHost) | KindBit(AreaHub) | KindBit(OrdinaryNode),
                            {{"IBN"}, {"CM"}, {"ENC", true}}};
    ShownEntries shown = all;
    for (auto _ : state) {
        ApplyFilter(listed, filter, shown);
        benchmark::DoNotOptimize(shown.entries.data());
    }
    state.counters["shown"] = static_cast<double>(shown.entries.size());
}

void ClearFilter(benchmark::State& state) {
    ShownEntries shown = all;
    for (auto _ : state) {
        ApplyFilter(listed, NodeFilter{}, shown);
        benchmark::DoNotOptimize(shown.entries.data());
    }
}

BENCHMARK(FindMissingText)->Name("Find/text nowhere")->Unit(benchmark::kMillisecond);
BENCHMARK(FindMissingAddress)->Name("Find/address prefix nowhere")->Unit(benchmark::kMillisecond);
BENCHMARK(FindShortText)->Name("Find/two letters nowhere, backwards")->Unit(benchmark::kMillisecond);
BENCHMARK(GoToMissingAddress)->Name("Go/address nowhere")->Unit(benchmark::kMillisecond);
BENCHMARK(FilterHubsWithFlags)->Name("Filter/three kinds and three flags")->Unit(benchmark::kMillisecond);
BENCHMARK(ClearFilter)->Name("Filter/cleared")->Unit(benchmark::kMillisecond);

class Recorder : public benchmark::ConsoleReporter {
   public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred) milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

bool LoadGeneratedList() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvix-finder-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return false;
    const std::filesystem::path dir = pattern;
    std::filesystem::current_path(dir);
    const bench::GeneratedNodelist generated = bench::GenerateNodelist(BenchEntries);
    std::ofstream("QUORLIST.001", std::ios::binary)
        .write(generated.text.data(), static_cast<std::streamsize>(generated.text.size()));
    StartScriptedConsole({});
    list = LoadNodelist();
    listed = ListedEntries(list);
    ApplyFilter(listed, NodeFilter{}, all);
    std::error_code ignored;
    std::filesystem::current_path(dir.parent_path(), ignored);
    std::filesystem::remove_all(dir, ignored);
    std::printf("generated and read %zu entries\n", all.entries.size());
    return all.entries.size() == generated.entries;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!LoadGeneratedList()) return 1;
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    for (const auto& [name, ms] : milliseconds) {
        std::printf("%-40s %7.2f ms (goal at most 20 ms)%s\n", name.c_str(), ms, ms <= 20 ? "" : "  OVER");
    }
    ReleaseNodelist(list);
    benchmark::Shutdown();
    return 0;
}
