#include "door/board_log.h"

#include <ctime>

#include "fileio/host_files.h"

namespace quorvix {

std::string BoardLogPath(std::string_view dropPath) {
    return std::string(host::FolderOf(dropPath)) + "QUORVIX.LOG";
}

void LogToBoard(std::string_view dropPath, std::string_view line) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    if (host::LocalTime(now, local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // One write, so that the lines of doors on other nodes sharing the folder never interleave.
    const std::string record = std::string(stamp) + " quorvix[" + std::to_string(host::ProcessId()) +
                               "]: " + std::string(line) + "\n";
    host::AppendOnce(BoardLogPath(dropPath), record);
}

}  // namespace quorvix
