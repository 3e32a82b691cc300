// Feeds arbitrary bytes to the nodelist reader as the only QUORLIST file of a scratch folder, then
// checks the list it built and releases it. A dialog would ask the scripted console for a key it
// does not have and end the run with an uncaught exception, so any reported failure shows up too.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "console/scripted_frontend.h"
#include "fileio/files.h"
#include "listings/nodelist.h"

namespace {

std::filesystem::path scratch;

void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

bool Prepare() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvix-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) abort();
    scratch = pattern;
    std::filesystem::current_path(scratch);
    std::atexit(RemoveScratch);
    quorvix::StartScriptedConsole({});
    return true;
}

void WriteList(const uint8_t* data, std::size_t size) {
    int fd = open("QUORLIST.001", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) abort();
    for (std::size_t done = 0; done < size;) {
        ssize_t count = write(fd, data + done, size - done);
        if (count <= 0) abort();
        done += static_cast<std::size_t>(count);
    }
    close(fd);
}

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckList(const quorvix::NodeList& list, std::size_t size) {
    const quorvix::NodeEntry* previous = nullptr;
    std::size_t count = 0;
    for (const quorvix::NodeEntry* entry = list.Head; entry != nullptr; entry = entry->Next) {
        Check(entry->Previous == previous);
        Check(entry->Kind <= quorvix::OrdinaryNode);
        Check(entry->ModemType <= quorvix::ModemHayes);
        previous = entry;
        ++count;
    }
    Check(list.Tail == previous);
    // Every entry takes at least one character of the file (its first field's comma or line end).
    Check(count <= size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = Prepare();
    (void)ready;
    WriteList(data, size);
    quorvix::NodeList list = quorvix::LoadNodelist();
    quorvix::CloseFile(quorvix::NodelistFile);
    CheckList(list, size);
    quorvix::ReleaseNodelist(list);
    Check(list.Head == nullptr && list.Tail == nullptr);
    return 0;
}
