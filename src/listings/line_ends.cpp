#include "listings/line_ends.h"

#include <bit>
#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quorvix {

namespace {

constexpr uint8_t CR = 13;
constexpr uint8_t LF = 10;

// Where the scans note their starts, and how many they may still note.
struct Notes {
    const uint8_t* text;
    uint32_t* starts;
    std::size_t room;
    std::size_t noted = 0;
};

// One character at a time: the plain scan, and the last few characters of the others.
const uint8_t* NotePlainly(Notes& notes, const uint8_t* from, const uint8_t* end) {
    for (const uint8_t* at = from; at != end; ++at) {
        if (*at != CR && (*at != LF || (at != notes.text && at[-1] == CR))) continue;
        if (notes.noted == notes.room) return at;
        notes.starts[notes.noted++] = static_cast<uint32_t>(at - notes.text) + (*at == CR ? 2 : 1);
    }
    return end;
}

#if defined(__x86_64__)

constexpr std::size_t BlockWidth = 64;

// Notes the line ends of the 64 characters at block, whose CRs and LFs the masks have a bit for each
// (the lowest for the first character); crBefore is 1 when the character before the block is a CR.
// Answers the line end that found no room, or null when every one was noted.
inline const uint8_t* NoteBlock(Notes& notes, const uint8_t* block, uint64_t crs, uint64_t lfs,
                                uint64_t crBefore) {
    uint64_t ends = crs | (lfs & ~((crs << 1) | crBefore));
    // A listing's positions fit in 32 bits, two past its last character included.
    const auto first = static_cast<uint32_t>(block - notes.text) + 1;
    for (; ends != 0; ends &= ends - 1) {
        const int bit = std::countr_zero(ends);
        if (notes.noted == notes.room) return block + bit;
        notes.starts[notes.noted++] =
            first + static_cast<uint32_t>(bit) + static_cast<uint32_t>((crs >> bit) & 1);
    }
    return nullptr;
}

uint64_t CrBefore(const Notes& notes, const uint8_t* from) {
    return from != notes.text && from[-1] == CR ? 1 : 0;
}

uint64_t Mask16(__m128i chunk, __m128i wanted) {
    return static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
}

const uint8_t* NoteSse2(Notes& notes, const uint8_t* from, const uint8_t* end) {
    const __m128i crs = _mm_set1_epi8(static_cast<char>(CR));
    const __m128i lfs = _mm_set1_epi8(static_cast<char>(LF));
    uint64_t crBefore = CrBefore(notes, from);
    for (; static_cast<std::size_t>(end - from) >= BlockWidth; from += BlockWidth) {
        uint64_t cr = 0;
        uint64_t lf = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * part));
            cr |= Mask16(chunk, crs) << (16 * part);
            lf |= Mask16(chunk, lfs) << (16 * part);
        }
        if (const uint8_t* stop = NoteBlock(notes, from, cr, lf, crBefore)) return stop;
        crBefore = cr >> 63;
    }
    return NotePlainly(notes, from, end);
}

__attribute__((target("avx2"))) uint64_t Mask32(__m256i chunk, __m256i wanted) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, wanted)));
}

__attribute__((target("avx2"))) const uint8_t* NoteAvx2(Notes& notes, const uint8_t* from,
                                                        const uint8_t* end) {
    const __m256i crs = _mm256_set1_epi8(static_cast<char>(CR));
    const __m256i lfs = _mm256_set1_epi8(static_cast<char>(LF));
    uint64_t crBefore = CrBefore(notes, from);
    for (; static_cast<std::size_t>(end - from) >= BlockWidth; from += BlockWidth) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
        const uint64_t cr = Mask32(low, crs) | Mask32(high, crs) << 32;
        const uint64_t lf = Mask32(low, lfs) | Mask32(high, lfs) << 32;
        if (const uint8_t* stop = NoteBlock(notes, from, cr, lf, crBefore)) return stop;
        crBefore = cr >> 63;
    }
    return NotePlainly(notes, from, end);
}

#endif

}  // namespace

bool LineScanRuns(LineScan scan) {
    switch (scan) {
        case LineScan::Plain:
            return true;
#if defined(__x86_64__)
        case LineScan::Sse2:
            return true;
        case LineScan::Avx2:
            return __builtin_cpu_supports("avx2");
#endif
        default:
            return false;
    }
}

LineScan FastestLineScan() {
    for (const LineScan scan : {LineScan::Avx2, LineScan::Sse2}) {
        if (LineScanRuns(scan)) return scan;
    }
    return LineScan::Plain;
}

const uint8_t* NoteLineStarts(LineScan scan, const uint8_t* text, const uint8_t* from, const uint8_t* end,
                              uint32_t* starts, std::size_t room, std::size_t& noted) {
    Notes notes{text, starts, room};
    const uint8_t* stop = end;
    switch (scan) {
#if defined(__x86_64__)
        case LineScan::Sse2:
            stop = NoteSse2(notes, from, end);
            break;
        case LineScan::Avx2:
            stop = NoteAvx2(notes, from, end);
            break;
#endif
        default:
            stop = NotePlainly(notes, from, end);
            break;
    }
    noted = notes.noted;
    return stop;
}

}  // namespace quorvix
