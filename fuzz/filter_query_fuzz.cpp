// Feeds an arbitrary nodelist and filter (the bytes before and after the first NUL) to the browser's
// filter. The filter's bytes: the marked kinds, then the marked flags separated by commas, each a user
// flag when it starts with "u" (the rest is its text); when the kinds byte has its high bit, every
// user flag of the list is marked besides, as many as the list carries. What is shown must be the
// listed entries, in order, that are of a marked kind and that each marked flag alone lets through.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/files.h"
#include "listings/node_search.h"
#include "listings/nodelist.h"
#include "scratch_file.h"

namespace {

quorvix::NodeFilter FilterOf(std::string_view bytes, const quorvix::NodeList& list) {
    quorvix::NodeFilter filter;
    if (bytes.empty()) return filter;
    const auto first = static_cast<uint8_t>(bytes[0]);
    filter.kinds = first & 0x0F;
    bytes.remove_prefix(1);
    while (!bytes.empty()) {
        const std::size_t comma = std::min(bytes.find(','), bytes.size());
        const std::string_view item = bytes.substr(0, comma);
        bytes.remove_prefix(std::min(comma + 1, bytes.size()));
        const bool user = item.starts_with('u');
        filter.flags.push_back({std::string(user ? item.substr(1) : item), user});
    }
    if ((first & 0x80) != 0) {
        for (quorvix::FilterFlag& flag : quorvix::UserFlagsOf(list)) filter.flags.push_back(std::move(flag));
    }
    return filter;
}

// The entry as every part of the filter alone answers it.
bool MatchesEachPart(const quorvix::NodeEntry& entry, const quorvix::NodeFilter& filter) {
    if (filter.kinds != 0 && !quorvix::MatchesFilter(entry, {filter.kinds, {}})) return false;
    for (const quorvix::FilterFlag& flag : filter.flags) {
        if (!quorvix::MatchesFilter(entry, {0, {flag}})) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = fuzzing::Prepare();
    (void)ready;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = std::min(input.find('\0'), input.size());
    quorvix::NodelistReader reader;
    quorvix::OpenFromMemory(reader.file, std::vector<uint8_t>(data, data + split));
    quorvix::NodeList list = quorvix::ReadNodelist(reader);
    quorvix::CloseFile(reader.file);
    const quorvix::NodeFilter filter = FilterOf(split < size ? input.substr(split + 1) : "", list);
    std::vector<quorvix::NodeEntry*> listed;
    quorvix::ListEntries(list, listed);
    quorvix::ShownEntries shown;
    quorvix::ApplyFilter(listed, filter, shown);
    std::size_t next = 0;
    for (const quorvix::NodeEntry* entry : listed) {
        const bool matches = MatchesEachPart(*entry, filter);
        fuzzing::Check(quorvix::MatchesFilter(*entry, filter) == matches);
        if (!matches) continue;
        fuzzing::Check(next < shown.entries.size() && shown.entries[next] == entry);
        ++next;
    }
    fuzzing::Check(next == shown.entries.size());
    fuzzing::Check(shown.entries.empty() ? shown.top == 0 : shown.top < shown.entries.size());
    quorvix::ReleaseNodelist(list);
    return 0;
}
