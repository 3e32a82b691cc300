// Feeds arbitrary bytes to the key decoder as a terminal would send them and checks what the key wait
// relies on: every call makes progress, and a key decided while more bytes may come stays the same key,
// of the same length, whatever bytes follow it. The first byte chooses the encoding and where the bytes
// are cut: how many of them had arrived when the decoder was asked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/key_decoder.h"

namespace {

using quorvix::DecodedKey;
using quorvix::DecodeKey;
using quorvix::KeyEncoding;

void Check(bool condition) {
    if (!condition) std::abort();
}

// A key decided on the bytes from start that had arrived (cut of them) must come out alike once all of
// them are there, and once the key wait has stopped waiting for more.
void CheckDecidedKeysStay(std::string_view bytes, std::size_t start, std::size_t cut, KeyEncoding encoding) {
    const std::string_view arrived = bytes.substr(start, cut);
    if (arrived.empty()) return;
    const DecodedKey decided = DecodeKey(arrived, true, encoding);
    Check(decided.length <= arrived.size());
    if (decided.length == 0) return;
    const DecodedKey later = DecodeKey(bytes.substr(start), true, encoding);
    Check(later.key == decided.key && later.length == decided.length);
    const DecodedKey ended = DecodeKey(arrived, false, encoding);
    Check(ended.key == decided.key && ended.length == decided.length);
}

// Decodes everything as the key wait does once no more bytes come: each call takes at least one byte.
void CheckEveryByteIsTaken(std::string_view bytes, KeyEncoding encoding) {
    while (!bytes.empty()) {
        DecodedKey decoded = DecodeKey(bytes, true, encoding);
        if (decoded.length == 0) decoded = DecodeKey(bytes, false, encoding);
        Check(decoded.length > 0 && decoded.length <= bytes.size());
        Check(decoded.key >= quorvix::KeyNone && decoded.key < quorvix::KeyExtended + 256);
        bytes.remove_prefix(decoded.length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const KeyEncoding encoding = (data[0] & 1) != 0 ? KeyEncoding::LocaleBytes : KeyEncoding::Utf8;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = 1 + (data[0] >> 1);
    for (std::size_t start = 0; start < bytes.size(); ++start)
        CheckDecidedKeysStay(bytes, start, cut, encoding);
    CheckEveryByteIsTaken(bytes, encoding);
    return 0;
}
