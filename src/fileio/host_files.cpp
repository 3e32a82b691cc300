#include "fileio/host_files.h"

#include <algorithm>

#include "console/letters.h"

namespace quorvix::host {

std::string_view FolderOf(std::string_view path) {
    const std::size_t end = path.find_last_of(PathSeparators);
    return end == std::string_view::npos ? std::string_view() : path.substr(0, end + 1);
}

std::string EntryName(const std::string& folder, const std::string& name) {
    const std::string path = folder + name;
    std::string stored;
    if (SettlesName(path, stored)) return stored;
    std::vector<std::string> names;
    if (ListNames(folder, names) != 0) return path;
    std::sort(names.begin(), names.end());
    for (const std::string& candidate : names) {
        if (SameIgnoringCase(candidate, name)) return folder + candidate;
    }
    return path;
}

}  // namespace quorvix::host
