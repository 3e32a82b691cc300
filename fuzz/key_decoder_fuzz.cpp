<<<<<<< HEAD
// Feeds arbitrary bytes to the key decoder as a terminal would send them and checks what the key wait
// relies on: every call makes progress, and a key decided while more bytes may come stays the same key,
// of the same length, whatever bytes follow it. The first byte chooses the encoding and where the bytes
// are cut: how many of them had arrived when the decoder was asked.
=======
// Feeds arbitrary bytes to the key decoder as the terminal would deliver them, in pieces: a key decided
// on the bytes that have arrived must be the very key decided once more bytes have come, every decode
// makes progress once nothing more may come, and no key is longer than the bytes it was given. The
// first byte chooses the encoding.
>>>>>>> main
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/key_decoder.h"

namespace {

using quorvix::DecodedKey;
using quorvix::DecodeKey;
using quorvix::KeyEncoding;

<<<<<<< HEAD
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
=======
bool Same(const DecodedKey& a, const DecodedKey& b) {
    return a.key == b.key && a.length == b.length && a.column == b.column && a.row == b.row &&
           a.text == b.text;
}

// Decoding is checked on the prefixes up to this long; longer ones only on the whole rest.
constexpr std::size_t CheckedPrefixes = 48;

void CheckAt(std::string_view rest, KeyEncoding encoding) {
    const DecodedKey whole = DecodeKey(rest, true, encoding);
    if (whole.length > rest.size()) abort();
    for (std::size_t size = 1; size < rest.size() && size <= CheckedPrefixes; ++size) {
        const DecodedKey early = DecodeKey(rest.substr(0, size), true, encoding);
        if (early.length > size) abort();
        if (early.length != 0 && !Same(early, whole)) abort();
    }
    const DecodedKey final = DecodeKey(rest, false, encoding);
    if (final.length == 0 || final.length > rest.size()) abort();
    if (whole.length != 0 && !Same(whole, final)) abort();
>>>>>>> main
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
<<<<<<< HEAD
    if (size == 0) return 0;
    const KeyEncoding encoding = (data[0] & 1) != 0 ? KeyEncoding::LocaleBytes : KeyEncoding::Utf8;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = 1 + (data[0] >> 1);
    for (std::size_t start = 0; start < bytes.size(); ++start)
        CheckDecidedKeysStay(bytes, start, cut, encoding);
    CheckEveryByteIsTaken(bytes, encoding);
=======
    if (size < 2) return 0;
    const KeyEncoding encoding = (data[0] & 1) != 0 ? KeyEncoding::LocaleBytes : KeyEncoding::Utf8;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    while (!bytes.empty()) {
        CheckAt(bytes, encoding);
        bytes.remove_prefix(DecodeKey(bytes, false, encoding).length);
    }
>>>>>>> main
    return 0;
}
