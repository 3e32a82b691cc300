// What the file-reading fuzz targets share: a scratch folder as the current directory for the whole
// run, removed at exit, with a scripted console (a dialog would ask it for a key it does not have and
// end the run with an uncaught exception, so any reported failure shows up too), and the input
// written there as a file.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "console/scripted_frontend.h"

namespace fuzzing {

inline std::filesystem::path scratch;

inline void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

inline bool Prepare() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvix-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) abort();
    scratch = pattern;
    std::filesystem::current_path(scratch);
    std::atexit(RemoveScratch);
    quorvix::StartScriptedConsole({});
    return true;
}

inline void WriteFile(const char* name, const uint8_t* data, std::size_t size) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) abort();
    for (std::size_t done = 0; done < size;) {
        ssize_t count = write(fd, data + done, size - done);
        if (count <= 0) abort();
        done += static_cast<std::size_t>(count);
    }
    close(fd);
}

inline void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace fuzzing
