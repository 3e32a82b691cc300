// What the benchmarks share: a figure printed beside its goal with a plain verdict, GNU wc counting a
// file's lines as a process of its own, and a scratch folder to run in.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace quorvix::bench {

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
