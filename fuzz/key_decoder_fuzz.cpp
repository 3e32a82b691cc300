// Feeds arbitrary bytes to the key decoder as the terminal would deliver them, in pieces: a key decided
// on the bytes that have arrived must be the very key decided once more bytes have come, every decode
// makes progress once nothing more may come, and no key is longer than the bytes it was given. The
// first byte chooses the encoding and whether ESC before a character is Alt with it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/key_decoder.h"

namespace {

using quorvix::DecodedKey;
using quorvix::DecodeKey;
using quorvix::KeyEncoding;

bool Same(const DecodedKey& a, const DecodedKey& b) {
    return a.key == b.key && a.length == b.length && a.column == b.column && a.row == b.row &&
           a.text == b.text;
}

// Decoding is checked on the prefixes up to this long; longer ones only on the whole rest.
constexpr std::size_t CheckedPrefixes = 48;

void CheckAt(std::string_view rest, KeyEncoding encoding, bool altPrefix) {
    const DecodedKey whole = DecodeKey(rest, true, encoding, altPrefix);
    if (whole.length > rest.size()) abort();
    for (std::size_t size = 1; size < rest.size() && size <= CheckedPrefixes; ++size) {
        const DecodedKey early = DecodeKey(rest.substr(0, size), true, encoding, altPrefix);
        if (early.length > size) abort();
        if (early.length != 0 && !Same(early, whole)) abort();
    }
    const DecodedKey final = DecodeKey(rest, false, encoding, altPrefix);
    if (final.length == 0 || final.length > rest.size()) abort();
    if (whole.length != 0 && !Same(whole, final)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const KeyEncoding encoding = (data[0] & 1) != 0 ? KeyEncoding::LocaleBytes : KeyEncoding::Utf8;
    const bool altPrefix = (data[0] & 2) == 0;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    while (!bytes.empty()) {
        CheckAt(bytes, encoding, altPrefix);
        bytes.remove_prefix(DecodeKey(bytes, false, encoding, altPrefix).length);
    }
    return 0;
}
