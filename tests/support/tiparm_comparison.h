// Comparing the program's expansion of terminfo's % language with curses' own (tiparm), for the unit
// test over real terminal descriptions and for the fuzz target. Header only: the fuzz target has no
// GoogleTest.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

namespace quorvix::test {

// Where tiparm cannot be asked, or answers by other rules than the program's.
enum class TiparmFit {
    Comparable,
    // A %s or %l after a %p makes tiparm take that parameter for a pointer to text: given a number, it
    // reads memory at that address.
    TextParameter,
    // %P and %g with A to Z: tiparm keeps these between its calls.
    StaticVariable,
    // No %p at all: tiparm pops the parameters in order, as termcap strings had them.
    TermcapStyle,
};

// Looks at every %, also one that the expansion reads as part of something else, so that it never
// misses a case tiparm would see (and may pass over a comparable one).
inline TiparmFit FitForTiparm(std::string_view capability) {
    bool reachesParameter = false;
    for (std::size_t at = capability.find('%'); at != std::string_view::npos;
         at = capability.find('%', at + 1)) {
        std::size_t end = capability.find_first_not_of("0123456789.#: -", at + 1);
        if (end == std::string_view::npos) break;
        const char operation = capability[end];
        const char next = end + 1 < capability.size() ? capability[end + 1] : '\0';
        if (operation == 's' || operation == 'l') return TiparmFit::TextParameter;
        if ((operation == 'P' || operation == 'g') && next >= 'A' && next <= 'Z')
            return TiparmFit::StaticVariable;
        if (operation == 'p' && next >= '1' && next <= '9') reachesParameter = true;
    }
    return reachesParameter ? TiparmFit::Comparable : TiparmFit::TermcapStyle;
}

// The capability behind a %p that changes nothing (a parameter pushed, and popped by a conditional
// without a branch), so that tiparm reads it as terminfo, never termcap, whatever follows.
inline std::string AsTerminfo(std::string_view capability) {
    return "%?%p1%t%;" + std::string(capability);
}

// tiparm's answer is a C string: where %c gives a byte 0 from a value other than 0, it ends there,
// while the program sends 0200 for it (as tiparm does for a value of 0) and goes on.
inline bool SameAsTiparm(const std::string& ours, const char* theirs) {
    const std::size_t length = std::strlen(theirs);
    return ours.compare(0, length, theirs, length) == 0 &&
           (ours.size() == length || (ours.size() > length && ours[length] == '\200'));
}

}  // namespace quorvix::test
