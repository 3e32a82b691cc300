// Feeds arbitrary bytes to the telnet input filter, whole, in chunks whose sizes the first bytes choose,
// and one byte a read: the keys, the answers and the window size told must be the same every way, no FF
// reaches the keys but from IAC IAC, and every answer is one whole negotiation.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chunked_input.h"
#include "door/telnet.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

struct Run {
    std::string keys;
    std::string reply;
    int columns = 0;
    int rows = 0;
    unsigned windowTold = 0;

    void TakeWindow(const quorvix::TelnetFilter& filter) {
        columns = filter.columns;
        rows = filter.rows;
        windowTold = filter.windowTold;
    }
    bool operator==(const Run&) const = default;
};

Run Whole(std::string_view stream) {
    quorvix::TelnetFilter filter;
    Run run;
    std::string offers;
    quorvix::StartTelnet(filter, offers);
    quorvix::FilterTelnet(filter, stream, run.keys, run.reply);
    run.TakeWindow(filter);
    return run;
}

Run Chunked(std::string_view stream, std::string_view sizes) {
    quorvix::TelnetFilter filter;
    Run run;
    std::string offers;
    quorvix::StartTelnet(filter, offers);
    for (std::size_t i = 0; !stream.empty(); ++i) {
        const std::size_t size = sizes.empty() ? 1 : 1 + static_cast<uint8_t>(sizes[i % sizes.size()]) % 16;
        quorvix::FilterTelnet(filter, stream.substr(0, size), run.keys, run.reply);
        stream.remove_prefix(std::min(size, stream.size()));
    }
    run.TakeWindow(filter);
    return run;
}

// One byte a read: an FF key may only come from the second FF of a pair.
Run ByteByByte(std::string_view stream) {
    quorvix::TelnetFilter filter;
    Run run;
    std::string offers;
    quorvix::StartTelnet(filter, offers);
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const std::size_t before = run.keys.size();
        quorvix::FilterTelnet(filter, stream.substr(i, 1), run.keys, run.reply);
        for (std::size_t k = before; k < run.keys.size(); ++k) {
            if (static_cast<uint8_t>(run.keys[k]) == quorvix::TelnetIac) {
                Check(i > 0 && static_cast<uint8_t>(stream[i]) == quorvix::TelnetIac &&
                      static_cast<uint8_t>(stream[i - 1]) == quorvix::TelnetIac);
            }
        }
    }
    run.TakeWindow(filter);
    return run;
}

void CheckReply(const std::string& reply, std::size_t inputSize) {
    Check(reply.size() % 3 == 0 && reply.size() <= inputSize);
    for (std::size_t i = 0; i < reply.size(); i += 3) {
        const auto verb = static_cast<uint8_t>(reply[i + 1]);
        Check(static_cast<uint8_t>(reply[i]) == quorvix::TelnetIac);
        Check(verb >= quorvix::TelnetWill && verb <= quorvix::TelnetDont);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzing::ChunkedInput input;
    if (!fuzzing::SplitInput(data, size, input)) return 0;
    const std::string_view sizes = input.sizes;
    const std::string_view stream = input.stream;
    const Run whole = Whole(stream);
    const Run chunked = Chunked(stream, sizes);
    const Run bytes = ByteByByte(stream);
    Check(chunked == whole);
    Check(bytes == whole);
    Check(whole.columns >= 0 && whole.columns <= 65535 && whole.rows >= 0 && whole.rows <= 65535);
    Check(whole.keys.size() <= stream.size());
    CheckReply(whole.reply, stream.size());
    return 0;
}
