#include "bench_support.h"

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

extern char** environ;

namespace quorvix::bench {

namespace {

int missed = 0;

}  // namespace

void FigureRecorder::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.error_occurred || run.run_type == Run::RT_Aggregate || run.iterations == 0) continue;
        const std::string name = run.run_name.str();
        seconds[name].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
        const auto rate = run.counters.find("bytes_per_second");
        if (rate != run.counters.end()) bytesPerSecond[name].push_back(rate->second.value);
    }
    ConsoleReporter::ReportRuns(runs);
}

std::vector<std::string> FigureRecorder::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, figures] : seconds) names.push_back(name);
    return names;
}

double FigureRecorder::Median(const std::map<std::string, std::vector<double>>& figures,
                              const std::string& name) {
    const auto found = figures.find(name);
    if (found == figures.end() || found->second.empty()) return 0;
    std::vector<double> sorted = found->second;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

bool ReportGoal(const char* what, double figure, Goal kind, double goal, const char* unit) {
    const bool met = kind == Goal::AtMost ? figure <= goal : figure >= goal;
    if (!met) ++missed;
    std::printf("%-58s %10.3f %-6s (goal %s %g %s)  %s\n", what, figure, unit,
                kind == Goal::AtMost ? "at most" : "at least", goal, unit, met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}

int GoalsMissed() {
    return missed;
}

double TimeWcLines(const char* file, std::size_t& lines) {
    int output[2];
    if (pipe(output) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    char wc[] = "wc", option[] = "-l";
    char* arguments[] = {wc, option, const_cast<char*>(file), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "wc", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return -1;
    }
    std::string printed;
    char buffer[256];
    for (ssize_t count; (count = read(output[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, count);
    close(output[0]);
    int status = 0;
    const bool ended = waitpid(pid, &status, 0) == pid;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || printed.empty()) return -1;
    lines = std::strtoul(printed.c_str(), nullptr, 10);
    return seconds.count();
}

std::filesystem::path EnterScratchFolder(const char* prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    std::error_code failed;
    std::filesystem::current_path(pattern, failed);
    return failed ? std::filesystem::path() : std::filesystem::path(pattern);
}

void LeaveScratchFolder(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::current_path(folder.parent_path(), ignored);
    std::filesystem::remove_all(folder, ignored);
}

std::filesystem::path RealNodelist(const char* name) {
    return std::filesystem::path(QUORVIX_SOURCE_DIR) / ".." / "shared" / "nodelists" / name;
}

bool WriteFile(const char* name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace quorvix::bench
