// Feeds arbitrary bytes to the nodelist reader as the only QUORLIST file of a scratch folder, then
// checks the list it built and releases it.
#include <cstddef>
#include <cstdint>

#include "listings/nodelist.h"
#include "scratch_file.h"

namespace {

using fuzzing::Check;

void CheckList(const quorvix::NodeList& list, std::size_t size) {
    const quorvix::NodeEntry* previous = nullptr;
    std::size_t count = 0;
    for (const quorvix::NodeEntry* entry = list.head; entry != nullptr; entry = entry->next) {
        Check(entry->previous == previous);
        Check(entry->kind <= quorvix::OrdinaryNode);
        Check(entry->modemType <= quorvix::ModemHayes);
        previous = entry;
        ++count;
    }
    Check(list.tail == previous);
    // Every entry takes at least one character of the file (its first field's comma or line end).
    Check(count <= size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = fuzzing::Prepare();
    (void)ready;
    fuzzing::WriteFile("QUORLIST.001", data, size);
    quorvix::NodeList list = quorvix::LoadNodelist();
    CheckList(list, size);
    quorvix::ReleaseNodelist(list);
    Check(list.head == nullptr && list.tail == nullptr);
    return 0;
}
