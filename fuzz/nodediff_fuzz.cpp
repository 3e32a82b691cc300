// Feeds an arbitrary list and difference (the bytes before and after the first NUL) to ApplyNodediff,
// checks the result's check value when it applies, and reads the result through the nodelist reader.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "fileio/files.h"
#include "listings/nodediff.h"
#include "listings/nodelist.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = fuzzing::Prepare();
    (void)ready;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = std::min(input.find('\0'), input.size());
    const std::string_view list = input.substr(0, split);
    const std::string_view diff = split < input.size() ? input.substr(split + 1) : std::string_view();
    std::vector<uint8_t> result;
    const uint16_t status = quorvix::ApplyNodediff(list, diff, result);
    fuzzing::Check(status == quorvix::StatusSuccess || status == quorvix::StatusDiffDoesNotFit ||
                   status == quorvix::StatusDiffWrongCrc);
    if (status != quorvix::StatusSuccess) return 0;
    uint16_t carried = 0;
    const std::string_view text(reinterpret_cast<const char*>(result.data()), result.size());
    fuzzing::Check(quorvix::HeaderCrc(text.substr(0, text.find('\n')), carried));
    fuzzing::Check(carried == quorvix::NodelistCrc(text));
    fuzzing::Check(result.size() <= list.size() + diff.size());
    quorvix::NodelistReader reader;
    quorvix::OpenFromMemory(reader.file, std::move(result));
    quorvix::NodeList entries = quorvix::ReadNodelist(reader);
    quorvix::ReleaseNodelist(entries);
    quorvix::CloseFile(reader.file);
    return 0;
}
