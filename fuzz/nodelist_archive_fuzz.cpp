// Feeds arbitrary bytes to the archive reader as an archived nodelist, checks what it unpacked, and
// reads an unpacked list through the nodelist reader over memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "listings/nodelist.h"
#include "listings/nodelist_archive.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = fuzzing::Prepare();
    (void)ready;
    // A small limit as well as the whole, so that the cut at the limit is exercised too.
    constexpr std::size_t firstLine = 120;
    quorvix::ArchiveMember member;
    const uint16_t peeked = quorvix::ReadArchiveMember({data, size}, "QUORLIST", firstLine, member);
    fuzzing::Check(peeked == quorvix::StatusSuccess || peeked == quorvix::StatusArchiveDamaged);
    if (peeked == quorvix::StatusSuccess) fuzzing::Check(member.bytes.size() <= firstLine);
    const uint16_t status =
        quorvix::ReadArchiveMember({data, size}, "QUORLIST", quorvix::ArchiveLimit, member);
    fuzzing::Check(status == quorvix::StatusSuccess || status == quorvix::StatusArchiveDamaged);
    if (status != quorvix::StatusSuccess || !member.whole) return 0;
    fuzzing::Check(member.day <= 999 && member.bytes.size() <= quorvix::ArchiveLimit);
    quorvix::NodelistReader reader;
    quorvix::OpenFromMemory(reader.file, std::move(member.bytes));
    quorvix::NodeList list = quorvix::ReadNodelist(reader);
    quorvix::ReleaseNodelist(list);
    quorvix::CloseFile(reader.file);
    return 0;
}
