// Feeds arbitrary bytes to the taking of the client's answers, whole and in chunks whose sizes the first
// bytes choose: the keys and the answers must be the same either way, the keys no more than the bytes,
// and with nothing awaited every byte is a key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chunked_input.h"
#include "door/client_answers.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

struct Run {
    std::string keys;
    quorvix::ClientAnswers answers;
};

Run Feed(std::string_view stream, std::string_view sizes, bool awaiting) {
    Run run;
    run.answers.awaitingPosition = run.answers.awaitingAttributes = run.answers.awaitingBackarrow = awaiting;
    for (std::size_t i = 0; !stream.empty(); ++i) {
        const std::size_t size =
            sizes.empty() ? stream.size() : 1 + static_cast<uint8_t>(sizes[i % sizes.size()]) % 16;
        quorvix::TakeAnswers(run.answers, stream.substr(0, size), run.keys);
        stream.remove_prefix(std::min(size, stream.size()));
    }
    quorvix::StopAwaiting(run.answers, run.keys);
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzing::ChunkedInput input;
    if (!fuzzing::SplitInput(data, size, input)) return 0;
    const std::string_view sizes = input.sizes;
    const std::string_view stream = input.stream;
    const Run whole = Feed(stream, {}, true);
    const Run chunked = Feed(stream, sizes.empty() ? std::string_view("\x00", 1) : sizes, true);
    Check(chunked.keys == whole.keys);
    Check(chunked.answers.row == whole.answers.row && chunked.answers.column == whole.answers.column);
    Check(chunked.answers.kind == whole.answers.kind);
    Check(chunked.answers.backarrowMode == whole.answers.backarrowMode);
    Check(whole.keys.size() <= stream.size());
    Check(Feed(stream, sizes, false).keys == stream);
    return 0;
}
