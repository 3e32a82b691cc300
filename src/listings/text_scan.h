// Scans over the bytes of a text that look at sixteen at a time where the compiler may use SSE2 (every
// x86-64) and at one at a time elsewhere: the nodelist reader's and the listing viewer's.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fileio/text_file.h"

namespace quorvix {

// How many characters a scan looks at together.
inline constexpr std::size_t VectorWidth = 16;

// What a character does inside a nodelist field; ";" is text there unless it begins a line. "_" stands for a
// blank: it is text too, and turned into one when the text is stored.
enum class CharacterRole : uint8_t { PlainCharacter, FieldEnd, LineEnd, Dropped, EndMark };

inline constexpr std::array<CharacterRole, 256> CharacterRoles = [] {
    using enum CharacterRole;
    std::array<CharacterRole, 256> roles{};
    roles[','] = FieldEnd;
    roles['\n'] = LineEnd;
    roles['\r'] = Dropped;
    roles[CtrlZ] = EndMark;
    return roles;
}();

// The first character from on that is no plain character, or end: sixteen characters at a time where
// the compiler may use SSE2 (every x86-64), one at a time elsewhere and for the last few.
inline const uint8_t* PlainRunEnd(const uint8_t* from, const uint8_t* end) {
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i endMark = _mm_set1_epi8(static_cast<char>(CtrlZ));
    constexpr auto width = static_cast<std::ptrdiff_t>(VectorWidth);
    for (; end - from >= width; from += width) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(chunk, comma), _mm_cmpeq_epi8(chunk, lineFeed));
        const __m128i others =
            _mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturn), _mm_cmpeq_epi8(chunk, endMark));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ends, others)));
        if (mask != 0) return from + __builtin_ctz(mask);
    }
#endif
    while (from != end && CharacterRoles[*from] == CharacterRole::PlainCharacter) ++from;
    return from;
}

// Copies count plain characters to the text, each "_" as a blank. With SSE2 and room to read on in
// the run, whole blocks of sixteen are copied: to has room for a block past its end.
inline void CopyPlain(const uint8_t* from, std::size_t count, const uint8_t* end, char* to) {
#if defined(__SSE2__)
    const std::size_t blocks = (count + VectorWidth - 1) / VectorWidth;
    if (static_cast<std::size_t>(end - from) >= blocks * VectorWidth) {
        const __m128i underscore = _mm_set1_epi8('_');
        const __m128i blank = _mm_set1_epi8(' ');
        for (std::size_t block = 0; block < blocks; ++block) {
            const __m128i chunk =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + block * VectorWidth));
            const __m128i blanks = _mm_cmpeq_epi8(chunk, underscore);
            const __m128i text = _mm_or_si128(_mm_andnot_si128(blanks, chunk), _mm_and_si128(blanks, blank));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + block * VectorWidth), text);
        }
        return;
    }
#endif
    (void)end;
    std::replace_copy(from, from + count, to, '_', ' ');
}

// Reads the field on among the waiting characters with the cursor and the text in locals, a run of

// The first line feed, carriage return or Ctrl-Z from on, or end when none comes before it: where a
// line ends, or a character that leaves the line to the reading of one character at a time. Sixteen
// at a time with SSE2: one pass over the line in place of a search for each.
inline const uint8_t* LineStop(const uint8_t* from, const uint8_t* end) {
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i endMark = _mm_set1_epi8(static_cast<char>(CtrlZ));
    constexpr auto width = static_cast<std::ptrdiff_t>(VectorWidth);
    for (; end - from >= width; from += width) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i found =
            _mm_or_si128(_mm_cmpeq_epi8(chunk, lineFeed),
                         _mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturn), _mm_cmpeq_epi8(chunk, endMark)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found));
        if (mask != 0) return from + __builtin_ctz(mask);
    }
#endif
    while (from != end && *from != '\n' && *from != '\r' && *from != CtrlZ) ++from;
    return from;
}

// The first of the two characters from on, or end when none comes before it; the characters up to
// readable may be read. Sixteen at a time with SSE2: a field or a line is short, and a call of
// memchr for each costs more than the search.
inline const uint8_t* FirstOf(const uint8_t* from, const uint8_t* end, const uint8_t* readable, uint8_t one,
                              uint8_t other) {
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi8(static_cast<char>(one));
    const __m128i others = _mm_set1_epi8(static_cast<char>(other));
    constexpr auto width = static_cast<std::ptrdiff_t>(VectorWidth);
    for (; from < end && readable - from >= width; from += width) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(block, ones), _mm_cmpeq_epi8(block, others));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found));
        if (mask != 0) return std::min(from + __builtin_ctz(mask), end);
    }
#endif
    (void)readable;
    while (from < end && *from != one && *from != other) ++from;
    return std::min(from, end);
}

}  // namespace quorvix
