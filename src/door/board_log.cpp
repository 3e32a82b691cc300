#include "door/board_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace quorvix {

std::string BoardLogPath(std::string_view dropPath) {
    const std::size_t slash = dropPath.find_last_of('/');
    if (slash == std::string_view::npos) return "QUORVIX.LOG";
    return std::string(dropPath.substr(0, slash + 1)) + "QUORVIX.LOG";
}

void LogToBoard(std::string_view dropPath, std::string_view line) {
    const std::string path = BoardLogPath(dropPath);
    const int fd = open(path.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "";
    if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // One write, so that the lines of doors on other nodes sharing the folder never interleave.
    const std::string record =
        std::string(stamp) + " quorvix[" + std::to_string(getpid()) + "]: " + std::string(line) + "\n";
    ssize_t written;
    do {
        written = write(fd, record.data(), record.size());
    } while (written < 0 && errno == EINTR);
    close(fd);
}

}  // namespace quorvix
