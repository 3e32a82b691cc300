// What the benchmarks share: the figures of every repetition, a figure printed beside its goal with a
// plain verdict, GNU wc counting a file's lines as a process of its own, and a scratch folder to run in.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quorvix::bench {

// The usual table, and every repetition kept, so that a figure is the median of its repetitions
// (--benchmark_repetitions) and not the last of them. Names as the table shows them, aggregates aside.
class FigureRecorder : public benchmark::ConsoleReporter {
   public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Seconds of real time an iteration; 0 when the benchmark did not run.
    double Seconds(const std::string& name) const { return Median(seconds, name); }
    double BytesPerSecond(const std::string& name) const { return Median(bytesPerSecond, name); }
    // The benchmarks that ran, in the order of their names (interleaved repetitions run in any order).
    std::vector<std::string> Names() const;

   private:
    static double Median(const std::map<std::string, std::vector<double>>& figures, const std::string& name);
    std::map<std::string, std::vector<double>> seconds, bytesPerSecond;
};

enum class Goal { AtMost, AtLeast };

// Prints "what  figure unit  (goal at most/at least goal unit)  met|MISSED" and counts a miss.
bool ReportGoal(const char* what, double figure, Goal kind, double goal, const char* unit);
// The goals missed so far; a benchmark's exit code is 1 when there was any.
int GoalsMissed();

// Runs `wc -l FILE` and reads the count it prints: the seconds from the start of the process to its
// end, or a negative number when wc could not be run or printed no count.
double TimeWcLines(const char* file, std::size_t& lines);

// A new folder under the temporary directory, made the current one; empty when it could not be made.
std::filesystem::path EnterScratchFolder(const char* prefix);
// Goes back to the folder above and removes the scratch folder with what it holds.
void LeaveScratchFolder(const std::filesystem::path& folder);

// The real nodelists beside the repository (../shared/nodelists/), by file name.
std::filesystem::path RealNodelist(const char* name);

// Writes text to a file, false when it could not be written in full.
bool WriteFile(const char* name, const std::string& text);

}  // namespace quorvix::bench
