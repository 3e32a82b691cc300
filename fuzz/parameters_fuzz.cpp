// Expands arbitrary capability strings with arbitrary parameters: the expansion must never fail, and
// where curses' own tiparm can be asked (see tiparm_comparison.h) and answers, it must give the same
// bytes. The first 18 bytes are the nine parameters, two bytes each (signed); the rest is the
// capability, read by tiparm up to its first NUL.
#include <curses.h>
#include <term.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/parameters.h"
#include "support/tiparm_comparison.h"

namespace {

constexpr std::size_t ParameterBytes = 18;

// tiparm divides in C, where the smallest int divided by -1 traps; a capability that divides is only
// expanded here, and compared in the unit tests with parameters that cannot get there.
bool Divides(std::string_view capability) {
    for (std::size_t at = capability.find('%'); at != std::string_view::npos;
         at = capability.find('%', at + 1)) {
        const std::size_t end = capability.find_first_not_of("0123456789.#: -", at + 1);
        if (end != std::string_view::npos && (capability[end] == '/' || capability[end] == 'm')) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < ParameterBytes) return 0;
    std::array<int, 9> p{};
    for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = static_cast<int16_t>(static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8));
    }
    const std::string_view whole(reinterpret_cast<const char*>(data + ParameterBytes), size - ParameterBytes);
    quorvix::ExpandParameters(whole, p);

    const std::string capability = quorvix::test::AsTerminfo(whole.substr(0, whole.find('\0')));
    if (quorvix::test::FitForTiparm(capability) != quorvix::test::TiparmFit::Comparable ||
        Divides(capability)) {
        return 0;
    }
    // tiparm may read a byte or two past a %' at the very end: NULs there keep it within the buffer.
    std::string buffer = capability;
    buffer.append(2, '\0');
    const char* theirs = tiparm(buffer.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    if (theirs != nullptr && !quorvix::test::SameAsTiparm(quorvix::ExpandParameters(capability, p), theirs))
        abort();
    return 0;
}
