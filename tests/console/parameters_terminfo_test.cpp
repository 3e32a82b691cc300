// The program's expansion against curses' own (tiparm), over every string capability of real terminal
// descriptions, with parameters of the kinds the capabilities take (positions, counts, colours, flags).
#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <array>
#include <iostream>
#include <string>
#include <vector>

#include "console/parameters.h"
#include "support/tiparm_comparison.h"

namespace quorvix {
namespace {

using test::TiparmFit;
using Parameters = std::array<int, 9>;

// Each set fills all nine parameters, because the test hands p[0] to p[8] to tiparm whatever the
// capability asks for. Zeros and ones steer conditionals both ways, while -300, 65535 and 0x123456
// try signs and wide numbers.
const Parameters ParameterSets[] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0},          {1, 2, 3, 4, 5, 6, 7, 8, 9},
    {24, 79, 0, 1, 0, 1, 0, 1, 0},        {7, 8, 15, 16, 255, 256, 1000, 1, 1},
    {231, 0x123456, 1, 0, 1, 0, 1, 0, 1}, {65, 100, 999, 9, 8, 7, 6, 5, 4},
    {-1, -300, 65535, 2, 0, 0, 1, 1, 0},
};

struct Entry {
    std::string name;
    std::string value;
};

// Every string capability of the description, the extended ones (Ss, XM, ...) too.
std::vector<Entry> StringCapabilities(const char* type) {
    int status = 0;
    // With a status pointer given, setupterm returns an error for a type it can't find; with a
    // null one it would print a message and end the process. The empty result turns into a test
    // failure for that type.
    if (setupterm(type, STDOUT_FILENO, &status) != OK) return {};
    const TERMTYPE& description = cur_term->type;
    // num_Strings counts both kinds and the standard ones come first, so this is also the index of
    // the first extended string.
    const int standard = description.num_Strings - description.ext_Strings;
    std::vector<Entry> entries;
    for (int i = 0; i < description.num_Strings; ++i) {
        const char* value = description.Strings[i];
        // A null pointer marks a capability the description lacks, and -1 one it cancels; neither
        // may be read as text.
        if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
        // ext_Names runs through the extended booleans, then the numbers, then the strings. With 2
        // booleans and 3 numbers, the first extended string (i equal to standard) finds its name
        // at index 5.
        const char* name =
            i < standard
                ? strnames[i]
                : description.ext_Names[description.ext_Booleans + description.ext_Numbers + (i - standard)];
        // Both texts are copied, so the entries don't depend on the description that del_curterm
        // frees.
        entries.push_back({name, value});
    }
    return entries;
}

// Writes bytes outside printable ASCII as three octal digits, so a failure message can't drive the
// terminal it is shown on: ESC, 0x1B, becomes \033.
std::string Visible(const std::string& bytes) {
    std::string shown;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c >= 0x7F) {
            shown += "\\" + std::to_string(c >> 6) + std::to_string((c >> 3) & 7) + std::to_string(c & 7);
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

TEST(ParametersAgainstTerminfo, EveryStringCapabilityOfRealTerminalsExpandsAsTiparmDoes) {
    int compared = 0;
    int withParameters = 0;
    int termcapStyle = 0;
    int textParameters = 0;
    int staticVariables = 0;
    for (const char* type : {"xterm-256color", "screen", "tmux-256color", "linux", "vt100", "rxvt"}) {
        const std::vector<Entry> entries = StringCapabilities(type);
        if (entries.empty()) {
            ADD_FAILURE() << "no terminfo description of " << type;
            continue;
        }
        for (const Entry& entry : entries) {
            const bool hasCodes = entry.value.find('%') != std::string::npos;
            // A string without % codes takes no parameters in either reading.
            const TiparmFit fit = hasCodes ? test::FitForTiparm(entry.value) : TiparmFit::Comparable;
            termcapStyle += fit == TiparmFit::TermcapStyle;
            textParameters += fit == TiparmFit::TextParameter;
            staticVariables += fit == TiparmFit::StaticVariable;
            if (fit != TiparmFit::Comparable) continue;
            ++compared;
            withParameters += hasCodes;
            for (std::size_t set = 0; set < std::size(ParameterSets); ++set) {
                const Parameters& p = ParameterSets[set];
                // The result lies in a buffer that curses reuses, so it is compared before the
                // next call.
                const char* theirs =
                    tiparm(entry.value.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
                ASSERT_NE(theirs, nullptr) << type << " " << entry.name;
                const std::string ours = ExpandParameters(entry.value, p);
                EXPECT_TRUE(test::SameAsTiparm(ours, theirs))
                    << type << " " << entry.name << " = " << Visible(entry.value) << " with parameter set "
                    << set << ": ours " << Visible(ours) << ", tiparm " << Visible(theirs);
            }
        }
        // Each successful setupterm allocates a description; it is freed only once tiparm has run
        // on all its strings.
        del_curterm(cur_term);
    }
    std::cout << compared << " capability strings compared (" << withParameters
              << " with % codes); not compared: " << termcapStyle << " termcap-style, " << textParameters
              << " with text parameters, " << staticVariables << " with static variables\n";
}

}  // namespace
}  // namespace quorvix
