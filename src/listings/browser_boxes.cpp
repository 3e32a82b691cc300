/*
 * Runs three boxes drawn over the page of a text-mode node list: a one-line prompt, a list for
 * marking a filter, and a paged view of one node's line and flags. Each box blocks in its own key
 * loop and hands its result back when a key ends it. For the filter, the caller first has the list
 * of choices built, then passes it in with the current filter; marks are held beside the choices
 * by index, and a new filter is made from them on Enter. Special keys arrive as a 0 followed by a
 * scan code, so the loops that call GetKey themselves must take both.
 */
#include "listings/browser_boxes.h"

#include <algorithm>

#include "console/console.h"
#include "listings/node_flags.h"
#include "widgets/cells.h"
#include "widgets/field_editor.h"

namespace quorvix {

namespace {

constexpr uint8_t BarAttribute = 0x1F;
constexpr uint8_t MonochromeBarAttribute = 0x07;

// The prompt: four rows over the middle of the page, the field in its second row.
constexpr uint8_t PromptColumn = 11;
constexpr uint8_t PromptRow = 11;
constexpr uint8_t PromptWidth = 60;
constexpr uint8_t PromptTextColumn = PromptColumn + 2;
constexpr uint8_t PromptTextWidth = PromptWidth - 4;

// The filter's list and the flags box fill the page's rows 3-23.
constexpr uint8_t TallBoxRow = 3;
constexpr uint8_t TallBoxHeight = 21;
// The frame's top and bottom rows are taken off, which leaves 19 lines a page.
constexpr uint8_t TallBoxLines = TallBoxHeight - 2;
constexpr uint8_t FilterColumn = 4;
constexpr uint8_t FilterWidth = 74;
constexpr uint8_t FilterTextWidth = FilterWidth - 4;
constexpr uint8_t FilterListLines = TallBoxLines - 1;  // the first line says how marks combine
constexpr uint8_t FlagsColumn = 3;
constexpr uint8_t FlagsWidth = 76;
constexpr uint8_t FlagsTextWidth = FlagsWidth - 4;
// Descriptions start at this offset, and their continuation rows are indented by the same amount
// so that they line up.
constexpr std::size_t FlagColumnWidth = 14;

// Indexed by the node kind's value, so the order must follow the enumerators from ZoneCoordinator
// to OrdinaryNode.
constexpr std::string_view KindLabels[] = {"Zone coordinators", "Regional hosts", "Area hubs", "Nodes"};

// Cut into rows of the width; rows after the first start with indent blanks.
void AppendWrapped(std::vector<std::string>& lines, std::string_view text, std::size_t width,
                   std::size_t indent) {
    // Added even for empty text, which gives one blank row. The indent must be less than the
    // width, or the loop below would never shorten the text. With width 72 and indent 14, 150
    // characters become rows of 72, 58 and 20 characters of text.
    lines.emplace_back(text.substr(0, width));
    for (text.remove_prefix(std::min(width, text.size())); !text.empty();
         text.remove_prefix(std::min(width - indent, text.size()))) {
        lines.push_back(std::string(indent, ' ') + std::string(text.substr(0, width - indent)));
    }
}

std::vector<std::string> FlagsBoxLines(const NodeEntry& entry) {
    std::vector<std::string> lines = {"Nodelist line:"};
    AppendWrapped(lines, NodelistLine(entry), FlagsTextWidth, 0);
    lines.emplace_back();
    lines.emplace_back(entry.flags().empty() ? "No flags." : "Flags:");
    ForEachFlag(entry.flags(), [&](const NodeFlag& flag) {
        std::string line(flag.text);
        // At least two blanks part the flag from its description: a flag of 3 characters is padded
        // to 14, one of 13 to 15, which pushes its description one cell to the right.
        line.resize(std::max(line.size() + 2, FlagColumnWidth), ' ');
        AppendWrapped(lines, line + DescribeFlag(flag), FlagsTextWidth, FlagColumnWidth);
    });
    return lines;
}

// A choice with a kind is looked up in the filter's bit set, one without a kind by its flag, so
// the flag of a kind's choice is never compared.
bool Marks(const NodeFilter& filter, const FilterChoice& choice) {
    if (choice.kind) return (filter.kinds & KindBit(*choice.kind)) != 0;
    return std::find(filter.flags.begin(), filter.flags.end(), choice.flag) != filter.flags.end();
}

// Both vectors run in parallel, so marked needs an element for every choice. Flags come out in the
// order of the choices.
NodeFilter MarkedFilter(const std::vector<FilterChoice>& choices, const std::vector<bool>& marked) {
    NodeFilter filter;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (!marked[i]) continue;
        if (choices[i].kind) {
            filter.kinds |= KindBit(*choices[i].kind);
        } else {
            filter.flags.push_back(choices[i].flag);
        }
    }
    return filter;
}

void DrawFilterList(const std::vector<FilterChoice>& choices, const std::vector<bool>& marked,
                    std::size_t current, std::size_t first) {
    DrawBox(FilterColumn, TallBoxRow, FilterWidth, TallBoxHeight, " Filter ",
            " Space marks  Enter applies  Esc leaves it ");
    const uint8_t column = FilterColumn + 2;
    PutCells(column, TallBoxRow + 1, "Shows any marked kind that has every marked flag:", BoxAttribute);
    const uint8_t bar = console.monochromeScreen ? MonochromeBarAttribute : BarAttribute;
    // At most 18 choices are drawn from first on; the last lands on row 22, just above the frame's
    // bottom row.
    for (std::size_t line = 0; line < FilterListLines && first + line < choices.size(); ++line) {
        const std::size_t i = first + line;
        const std::string text =
            std::string(marked[i] ? "[X] " : "[ ] ") + Padded(choices[i].label, 18) + choices[i].words;
        // A blank on either side of the text makes the bar 72 cells wide, the full space inside
        // the frame.
        std::string cells(1, ' ');
        cells += Padded(text, FilterTextWidth);
        cells += ' ';
        PutCells(column - 1, static_cast<uint8_t>(TallBoxRow + 2 + line), cells,
                 i == current ? bar : BoxAttribute);
    }
}

// Moves the filter's bar for a scan code; false for a key that does not move it.
bool MoveBar(uint8_t scanCode, std::size_t count, std::size_t& current) {
    // The count must not be 0, since count - 1 would wrap round. The bar stops at either end of
    // the list.
    switch (scanCode) {
        case ScanUp:
            current = current == 0 ? 0 : current - 1;
            return true;
        case ScanDown:
            current = std::min(current + 1, count - 1);
            return true;
        case ScanPgUp:
            // Compared before subtracting because the index is unsigned: from 20 the bar goes to
            // 2, from 17 to 0.
            current = current < FilterListLines ? 0 : current - FilterListLines;
            return true;
        case ScanPgDn:
            current = std::min(current + FilterListLines, count - 1);
            return true;
        case ScanHome:
            current = 0;
            return true;
        case ScanEnd:
            current = count - 1;
            return true;
        default:
            return false;
    }
}

}  // namespace

// The answer is called on each Enter: no value accepts the text and ends the prompt with true,
// while a message is shown under the field and the editing goes on. Escape ends it with false
// without calling the answer.
bool RunPrompt(std::string_view title, std::string_view note, TextRef text, const PromptAnswer& answer) {
    // The window, cursor shape and text attribute are shared console state, saved here and put
    // back on both ways out.
    const Window window = GetWindow();
    const CursorShape shape = console.cursorShape;
    const uint8_t attribute = console.textAttribute;
    SetWindow(1, 1, ScreenColumns, ScreenRows);
    DrawBox(PromptColumn, PromptRow, PromptWidth, 4, title, note);
    console.textAttribute = BoxAttribute;
    bool succeeded = false;
    for (bool done = false; !done;) {
        const FieldExit exit = EditField(PromptTextColumn, PromptRow + 1, text);
        if (exit == FieldExitEscape) done = true;
        // Escape also passes here, and the loop then ends on done; any other exit starts the field
        // again.
        if (exit != FieldExitEnter) continue;
        const std::optional<std::string_view> message = answer(text.view());
        // Padded to the full width so that a shorter message, or none, wipes out the one before
        // it.
        PutCells(PromptTextColumn, PromptRow + 2, Padded(message.value_or(""), PromptTextWidth),
                 BoxAttribute);
        if (message) {
            ErrorBeep();
        } else {
            succeeded = done = true;
        }
    }
    RestoreWindow(window);
    SetCursorShape(shape);
    console.textAttribute = attribute;
    return succeeded;
}

std::vector<FilterChoice> FilterChoices(const std::vector<FilterFlag>& userFlags) {
    std::vector<FilterChoice> choices;
    for (uint8_t kind = ZoneCoordinator; kind <= OrdinaryNode; ++kind) {
        choices.push_back({std::string(KindLabels[kind]), "", static_cast<NodeKind>(kind), {}});
    }
    for (const FlagMeaning& row : FlagMeanings.first(CommonFlagCount)) {
        choices.push_back(
            {std::string(row.name), std::string(row.meaning), std::nullopt, {std::string(row.name)}});
    }
    for (const FilterFlag& flag : userFlags) {
        // The prefix is only for display; the choice keeps the flag as given, and that is what
        // goes into the filter.
        const std::string label = flag.name.starts_with('U') ? flag.name : "U," + flag.name;
        const NodeFlag asFlag{flag.name, flag.name, "", true};
        choices.push_back({label, DescribeFlag(asFlag), std::nullopt, flag});
    }
    return choices;
}

// Works on marks of its own, so Escape changes nothing and gives no value, whereas Enter with
// nothing marked gives an empty filter. A flag in the given filter that matches no choice is not
// carried into the result. The choices must not be empty.
std::optional<NodeFilter> EditFilter(const std::vector<FilterChoice>& choices, const NodeFilter& filter) {
    std::vector<bool> marked(choices.size());
    for (std::size_t i = 0; i < choices.size(); ++i) marked[i] = Marks(filter, choices[i]);
    std::size_t current = 0;
    std::size_t first = 0;
    for (;;) {
        // MoveBar changes only the current index; these two lines scroll just far enough to show
        // it. With first at 0, moving to index 18 makes first 1.
        if (current < first) first = current;
        if (current >= first + FilterListLines) first = current - FilterListLines + 1;
        DrawFilterList(choices, marked, current, first);
        const uint8_t key = GetKey();
        if (key == CharEscape) return std::nullopt;
        if (key == CharEnter) return MarkedFilter(choices, marked);
        if (key == ' ') marked[current] = !marked[current];
        // The second GetKey takes the scan code even when it moves nothing; left waiting, it would
        // be read as a key of its own.
        if (key == 0) MoveBar(GetKey(), choices.size(), current);
    }
}

void ShowFlagsBox(const NodeEntry& entry) {
    const std::vector<std::string> lines = FlagsBoxLines(entry);
    // Rounded up, so 19 lines make one page and 20 make two.
    const std::size_t pages = (lines.size() + TallBoxLines - 1) / TallBoxLines;
    const std::string title = " Flags of " + AddressText(entry) + " ";
    for (std::size_t page = 0;;) {
        const std::string note = pages == 1
                                     ? std::string(" Any key closes ")
                                     : " Page " + std::to_string(page + 1) + " of " + std::to_string(pages) +
                                           ": PgDn next, PgUp back, other keys close ";
        DrawBox(FlagsColumn, TallBoxRow, FlagsWidth, TallBoxHeight, title, note);
        for (std::size_t line = 0; line < TallBoxLines && page * TallBoxLines + line < lines.size(); ++line) {
            PutCells(FlagsColumn + 2, static_cast<uint8_t>(TallBoxRow + 1 + line),
                     lines[page * TallBoxLines + line], BoxAttribute);
        }
        const uint8_t key = GetKey();
        // Taken before the one-page return, so that closing with a special key leaves no scan code
        // for the caller to read.
        const uint8_t scan = key == 0 ? GetKey() : 0;
        if (pages == 1) return;
        if (scan == ScanPgDn || scan == ScanDown) {
            // Paging on from the last page, like paging back from the first, stays there and does
            // not close the box.
            page = std::min(page + 1, pages - 1);
        } else if (scan == ScanPgUp || scan == ScanUp) {
            page = page == 0 ? 0 : page - 1;
        } else {
            return;
        }
    }
}

}  // namespace quorvix
