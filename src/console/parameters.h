// terminfo's % language: the parameters of a capability filled in, as curses' tiparm does, without a
// terminfo library (the door on Windows has none), so that every platform sends the same bytes.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorvix {

// The capability with %p1 to %p9 taken from the numbers given (0 where fewer are given), its %
// operations carried out and its padding left as written. Every value is a number: %s prints an
// empty text and %l gives 0. A capability that reaches no parameter by %p takes none (no termcap
// style popping in order), and %P and %g keep their variables for this one expansion only.
std::string ExpandParameters(std::string_view capability, std::span<const int> parameters);

}  // namespace quorvix
