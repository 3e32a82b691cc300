// Key F to the first page of the nodelist browser on 500,000 lines, beside GNU `wc -l` counting the
// same file's lines as a process of its own, in the same run: a generated list, and a real list's
// lines repeated. Prints each ratio beside its goal after the usual benchmark table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/scripted_frontend.h"
#include "listings/nodelist_browser.h"
#include "nodelist_generator.h"

namespace {

constexpr std::size_t BenchLines = 500000;
constexpr const char* RealList = "nodelistdb_nodelist.002";

struct ListFile {
    std::string name;
    std::filesystem::path folder;
};

std::filesystem::path workDir;
std::vector<ListFile> lists;
quorvix::bench::FigureRecorder recorder;

// Key F: the browser reads the newest list and shows its first page, and Esc ends it.
void FirstPage(benchmark::State& state, const ListFile& file) {
    std::filesystem::current_path(file.folder);
    for (auto _ : state) {
        quorvix::StartScriptedConsole({quorvix::KeyEsc});
        quorvix::ShowNodelist();
    }
    if (quorvix::Script().shots.size() != 1) state.SkipWithError("the first page was not shown");
}

void WcLines(benchmark::State& state, const ListFile& file) {
    const std::string path = (file.folder / "QUORLIST.001").string();
    std::size_t lines = 0;
    for (auto _ : state) {
        if (quorvix::bench::TimeWcLines(path.c_str(), lines) < 0) {
            state.SkipWithError("wc -l could not be run");
            break;
        }
    }
    state.counters["lines"] = static_cast<double>(lines);
}

bool AddList(const std::string& name, const std::string& text) {
    const ListFile file{name, workDir / std::to_string(lists.size())};
    std::filesystem::create_directory(file.folder);
    std::filesystem::current_path(file.folder);
    if (!quorvix::bench::WriteFile("QUORLIST.001", text)) return false;
    std::printf("%s: %zu bytes\n", name.c_str(), text.size());
    lists.push_back(file);
    return true;
}

bool PrepareLists() {
    workDir = quorvix::bench::EnterScratchFolder("quorvix-browser");
    if (workDir.empty()) return false;
    // The generator's header and zones add a few lines to the entries asked for.
    if (!AddList("generated", quorvix::bench::GenerateNodelist(BenchLines * 958 / 1000).text)) return false;
    std::ifstream in(quorvix::bench::RealNodelist(RealList), std::ios::binary);
    const std::string real((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (real.empty()) {
        std::printf("the real nodelist %s is missing\n", quorvix::bench::RealNodelist(RealList).c_str());
        return false;
    }
    return AddList("real lines", quorvix::bench::RepeatLines(real, BenchLines));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!PrepareLists()) return 1;
    for (const ListFile& file : lists) {
        benchmark::RegisterBenchmark(("KeyF/" + file.name).c_str(), FirstPage, file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("WcLines/" + file.name).c_str(), WcLines, file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks(&recorder);
    std::printf("\n");
    for (const ListFile& file : lists) {
        const double page = recorder.Seconds("KeyF/" + file.name + "/real_time");
        const double count = recorder.Seconds("WcLines/" + file.name + "/real_time");
        if (page <= 0 || count <= 0) continue;
        std::printf("%s: key F to the first page %.1f ms, wc -l as a process %.1f ms\n", file.name.c_str(),
                    page * 1e3, count * 1e3);
        quorvix::bench::ReportGoal(("key F to the first page against wc -l, " + file.name).c_str(),
                                   page / count, quorvix::bench::Goal::AtMost, 6, "x");
    }
    quorvix::bench::LeaveScratchFolder(workDir);
    benchmark::Shutdown();
    return quorvix::bench::GoalsMissed() == 0 ? 0 : 1;
}
