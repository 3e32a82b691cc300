// Feeds arbitrary bytes to the nodelist reader as the only QUORLIST file of a scratch folder, checks
// the list it built, and checks it against a second reading made one character at a time (the way
// the reader goes while a test fault is waiting) and a third made in small pieces on helper threads,
// which must give the very same entries and the same user flags gathered.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "listings/node_flags.h"
#include "listings/node_search.h"
#include "listings/nodelist.h"
#include "listings/nodelist_sources.h"
#include "scratch_file.h"

namespace {

using fuzzing::Check;

void CheckList(const quorvix::NodeList& list, std::size_t size) {
    const quorvix::NodeEntry* previous = nullptr;
    std::size_t count = 0;
    std::vector<quorvix::FilterFlag> walked;
    for (const quorvix::NodeEntry* entry = list.head; entry != nullptr; entry = entry->next) {
        Check(entry->previous == previous);
        Check(entry->kind <= quorvix::OrdinaryNode);
        Check(entry->modemType <= quorvix::ModemHayes);
        Check(entry->commonFlags == quorvix::CommonFlagsOf(entry->flags()));
        Check(entry->userFlagBits == quorvix::UserFlagBitsOf(entry->flags()));
        quorvix::ForEachFlag(entry->flags(), [&](const quorvix::NodeFlag& flag) {
            if (flag.user && !flag.text.empty()) walked.push_back({std::string(flag.text), true});
        });
        previous = entry;
        ++count;
    }
    Check(list.tail == previous);
    Check(list.count == count);
    // The user flags gathered while reading are those of the entries, each once.
    std::sort(walked.begin(), walked.end(),
              [](const quorvix::FilterFlag& a, const quorvix::FilterFlag& b) { return a.name < b.name; });
    walked.erase(std::unique(walked.begin(), walked.end()), walked.end());
    Check(quorvix::UserFlagsOf(list) == walked);
    // Every entry takes at least one character of the file (its first field's comma or line end).
    Check(count <= size);
}

bool SameEntry(const quorvix::NodeEntry& a, const quorvix::NodeEntry& b) {
    for (uint8_t which = 0; which < quorvix::NodeTextCount; ++which) {
        const auto text = static_cast<quorvix::NodeText>(which);
        if (a.text(text) != b.text(text)) return false;
    }
    return a.kind == b.kind && a.zone == b.zone && a.net == b.net && a.node == b.node &&
           a.modemType == b.modemType && a.crashMail == b.crashMail &&
           a.errorCorrection == b.errorCorrection && a.compression == b.compression &&
           a.commonFlags == b.commonFlags && a.userFlagBits == b.userFlagBits;
}

void CheckSameLists(const quorvix::NodeList& fast, const quorvix::NodeList& slow) {
    const quorvix::NodeEntry* a = fast.head;
    const quorvix::NodeEntry* b = slow.head;
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next) Check(SameEntry(*a, *b));
    Check(a == nullptr && b == nullptr);
    Check(quorvix::UserFlagsOf(fast) == quorvix::UserFlagsOf(slow));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = fuzzing::Prepare();
    (void)ready;
    fuzzing::WriteFile("QUORLIST.001", data, size);
    quorvix::NodeList list = quorvix::LoadNodelist();
    CheckList(list, size);
    // A fault that never falls due keeps the reader on its one-character path.
    quorvix::InjectFileFault(quorvix::FileOp::Read, INT_MAX, quorvix::StatusReadFault);
    quorvix::NodeList slow = quorvix::LoadNodelist();
    quorvix::ClearFileFaults();
    CheckSameLists(list, slow);
    quorvix::ReleaseNodelist(slow);
    // Pieces of a few lines, of a size the input chooses, so that every kind of line meets a cut.
    quorvix::NodelistReader reader;
    quorvix::AssignFile(reader.file, "QUORLIST.001");
    Check(quorvix::OpenForReading(reader.file) == quorvix::StatusSuccess);
    reader.pieceBytes = 1 + (size == 0 ? 0 : data[0] % 128);
    reader.helpers = 3;
    quorvix::NodeList pieces = quorvix::ReadNodelist(reader);
    quorvix::CloseFile(reader.file);
    CheckList(pieces, size);
    CheckSameLists(list, pieces);
    quorvix::ReleaseNodelist(pieces);
    quorvix::ReleaseNodelist(list);
    Check(list.head == nullptr && list.tail == nullptr);
    return 0;
}
