// Feeds arbitrary bytes to the archive reader as an archived nodelist, checks what it unpacked, and
// reads an unpacked list through the nodelist reader over memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "listings/nodelist.h"
#include "listings/nodelist_archive.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // A lowered limit, so that a small input can pass it and no bomb slows the run.
    static const bool ready = (quorvix::ArchiveLimit = std::size_t{1} << 20, fuzzing::Prepare());
    (void)ready;
    // A small limit as well as the whole, so that the cut at the limit is exercised too.
    constexpr std::size_t firstLine = 120;
    quorvix::ArchiveMember member;
    const uint16_t peeked = quorvix::ReadArchiveMember({data, size}, "QUORLIST", firstLine, member);
    fuzzing::Check(peeked == quorvix::StatusSuccess || peeked == quorvix::StatusArchiveDamaged ||
                   peeked == quorvix::StatusTooLarge);
    if (peeked == quorvix::StatusSuccess) fuzzing::Check(member.bytes.size() <= firstLine);
    const uint16_t status =
        quorvix::ReadArchiveMember({data, size}, "QUORLIST", quorvix::ArchiveLimit, member);
    fuzzing::Check(status == quorvix::StatusSuccess || status == quorvix::StatusArchiveDamaged ||
                   status == quorvix::StatusTooLarge);
    if (status != quorvix::StatusSuccess) return 0;
    fuzzing::Check(member.whole);
    fuzzing::Check(member.day <= 999 && member.bytes.size() <= quorvix::ArchiveLimit);
    quorvix::NodelistReader reader;
    quorvix::OpenFromMemory(reader.file, std::move(member.bytes));
    quorvix::NodeList list = quorvix::ReadNodelist(reader);
    quorvix::ReleaseNodelist(list);
    quorvix::CloseFile(reader.file);
    return 0;
}
