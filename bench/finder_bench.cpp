// Find, Go, the first F4 and filter changes in the nodelist browser on a generated 500,000-entry list
// with user flags as a real list has them (436 distinct): each must take at most 20 ms. Every case
// goes through the whole list (a text or address that no entry holds, the user flags gathered from
// every entry when F4 first opens the filter, filters that look at every entry's flags), the slowest
// a key in the browser can be.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "bench_support.h"
#include "console/scripted_frontend.h"
#include "listings/browser_boxes.h"
#include "listings/node_flags.h"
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
bench::FigureRecorder recorder;
// The user flags of the list, the most common first.
std::vector<FilterFlag> commonestUserFlags;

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

// F4 the first time: every user flag of the list gathered into the filter's choices.
void FirstFilterList(benchmark::State& state) {
    std::size_t choices = 0;
    for (auto _ : state) {
        const std::vector<FilterChoice> gathered = FilterChoices(UserFlagsOf(list));
        choices = gathered.size();
        benchmark::DoNotOptimize(gathered.data());
    }
    state.counters["choices"] = static_cast<double>(choices);
}

// The most common user flags marked, all of which an entry must carry.
void FilterUserFlags(benchmark::State& state) {
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    if (commonestUserFlags.size() < count) {
        state.SkipWithError("the list has too few user flags");
        return;
    }
    const NodeFilter filter{0,
                            std::vector<FilterFlag>(commonestUserFlags.begin(),
                                                    commonestUserFlags.begin() + static_cast<long>(count))};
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
BENCHMARK(FirstFilterList)->Name("F4/first, gathering every user flag")->Unit(benchmark::kMillisecond);
BENCHMARK(FilterUserFlags)->Name("Filter/user flags")->Arg(10)->Arg(64)->Unit(benchmark::kMillisecond);

void RankUserFlags() {
    std::unordered_map<std::string_view, std::size_t> carried;
    for (const NodeEntry* entry : listed) {
        ForEachFlag(entry->flags(), [&](const NodeFlag& flag) {
            if (flag.user && !flag.text.empty()) ++carried[flag.text];
        });
    }
    std::vector<std::pair<std::size_t, std::string_view>> ranked;
    for (const auto& [text, count] : carried) ranked.emplace_back(count, text);
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    for (const auto& [count, text] : ranked) commonestUserFlags.push_back({std::string(text), true});
}

bool LoadGeneratedList() {
    const std::filesystem::path folder = bench::EnterScratchFolder("quorvix-finder");
    if (folder.empty()) return false;
    const bench::GeneratedNodelist generated = bench::GenerateNodelist(BenchEntries);
    const bool written = bench::WriteFile("QUORLIST.001", generated.text);
    StartScriptedConsole({});
    if (written) list = LoadNodelist();
    ListEntries(list, listed);
    ApplyFilter(listed, NodeFilter{}, all);
    bench::LeaveScratchFolder(folder);
    RankUserFlags();
    std::printf("generated and read %zu entries, %zu distinct user flags\n", all.entries.size(),
                commonestUserFlags.size());
    return written && all.entries.size() == generated.entries;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!LoadGeneratedList()) return 1;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    for (const std::string& name : recorder.Names()) {
        bench::ReportGoal(name.c_str(), recorder.Seconds(name) * 1e3, bench::Goal::AtMost, 20, "ms");
    }
    ReleaseNodelist(list);
    benchmark::Shutdown();
    return bench::GoalsMissed() == 0 ? 0 : 1;
}
