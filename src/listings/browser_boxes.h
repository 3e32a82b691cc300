// The boxes the nodelist browser puts over its entries: a one-line prompt, the filter's list of
// choices, and an entry's flags in words. Each draws itself and leaves the page to be drawn again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/limited_text.h"
#include "listings/node_search.h"

namespace quorvix {

// What Enter in a prompt did: nothing to say when it succeeded (the prompt closes), else the short
// message the box shows, with a beep, while the prompt stays open.
using PromptAnswer = std::function<std::optional<std::string_view>(std::string_view text)>;
// Edits the text with the field editor's keys in a box over the middle of the page until Enter
// succeeds or Esc; true after a success. The text keeps what was typed either way.
bool RunPrompt(std::string_view title, std::string_view note, TextRef text, const PromptAnswer& answer);

// One line of the filter's list: a kind or a flag.
struct FilterChoice {
    std::string label;
    std::string words;
    std::optional<NodeKind> kind;
    FilterFlag flag;
};
// The kinds, the common flags of the flag table, then the user flags given.
std::vector<FilterChoice> FilterChoices(const std::vector<FilterFlag>& userFlags);
// Lets the user mark choices, starting from the filter: Space marks or unmarks, Enter gives the
// marked ones as the new filter, Esc gives none.
std::optional<NodeFilter> EditFilter(const std::vector<FilterChoice>& choices, const NodeFilter& filter);

// The entry's nodelist line and each of its flags with its meaning, a flag to a line, until a key;
// when they need more rows than the box has, PgDn and PgUp (or Down and Up) turn its pages and any
// other key closes it.
void ShowFlagsBox(const NodeEntry& entry);

}  // namespace quorvix
