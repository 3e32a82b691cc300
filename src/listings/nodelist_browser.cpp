#include "listings/nodelist_browser.h"

#include <algorithm>

#include "console/console.h"
#include "console/crunched.h"
#include "console/memory_reserve.h"
#include "fileio/io_dialog.h"
#include "listings/browser_boxes.h"
#include "listings/nodelist_sources.h"
#include "screens/catalogue.h"
#include "widgets/cells.h"

namespace quorvix {

namespace {

constexpr uint8_t EntriesPerPage = 3;
constexpr uint8_t NameColour = 15;
constexpr uint8_t MonochromeNameColour = 7;
constexpr uint8_t TextColour = 14;
constexpr uint8_t YellowOnBlack = 0x0E;

constexpr std::string_view ReadingLabel = "Reading FIDO node listing";
constexpr std::string_view ChoicesLabel = "Gathering the flags of the FIDO node listing";
constexpr std::string_view KindTexts[] = {"Zone coordinator  ", "Regional host  ", "Area hub  ", "Node  "};
constexpr std::string_view ModemTexts[] = {"Typical",    "USR D/S",       "USR HST",
                                           "CCITT V.32", "CCITT V.32bis", "Hayes V-Series"};

std::string_view YesNo(bool flag) {
    return flag ? "Yes" : "No";
}

void PutLine(std::string_view label, std::string_view value) {
    PutText(label);
    PutText(value);
    NewLine();
}

void PutAddress(const NodeEntry& entry) {
    PutText("Address: ");
    PutText(AddressText(entry));
}

// The top after a paging key: Up and Down by one, PgUp and PgDn by a page, never past either end.
std::size_t MovedTop(const ShownEntries& shown, uint8_t scanCode) {
    const std::size_t last = shown.entries.empty() ? 0 : shown.entries.size() - 1;
    switch (scanCode) {
        case ScanUp:
        case ScanWheelUp:
            return shown.top == 0 ? 0 : shown.top - 1;
        case ScanDown:
        case ScanWheelDown:
            return std::min(shown.top + 1, last);
        case ScanPgUp:
            return shown.top < EntriesPerPage ? 0 : shown.top - EntriesPerPage;
        case ScanPgDn:
            return std::min(shown.top + EntriesPerPage, last);
        default:
            return shown.top;
    }
}

enum class BrowseMode : uint8_t { Look, Pick };

// One run of the browser: the list, what of it is shown, and what the user last searched for.
struct Browser {
    NodeList list;
    std::vector<NodeEntry*> listed;
    ShownEntries shown;
    NodeFilter filter;
    std::optional<std::vector<FilterChoice>> choices;  // gathered when the filter is first opened
    LimitedText<50> findText;
    bool searched = false;
    std::string_view notice;  // a word for the bottom border until the next key
    BrowseMode mode = BrowseMode::Look;
};

constexpr uint8_t BorderRow = 25;
constexpr uint8_t BorderAttribute = 0x07;
constexpr uint8_t HintAttribute = 0x0E;
constexpr uint8_t HintColumn = 3;
constexpr uint8_t BorderEndColumn = 78;
constexpr std::string_view LookHint = " / Find  G Go  F4 Filter  F2 Flags ";
constexpr std::string_view PickHint = " Enter picks  / Find  G Go  F4 Filter  F2 Flags ";
constexpr std::string_view NotFound = "Not found";
constexpr std::string_view NotAnAddress = "Write zone:net/node, zone:net or net/node";
constexpr std::string_view NoSuchAddress = "No system at that address";

// The keys on the left of the frame's bottom border; on the right what the filter shows, or a word
// about the last key.
void DrawBottomBorder(const Browser& browser) {
    PutCells(2, BorderRow, std::string(ScreenColumns - 2, static_cast<char>(DoubleLine::Horizontal)),
             BorderAttribute);
    PutCells(HintColumn, BorderRow, browser.mode == BrowseMode::Pick ? PickHint : LookHint, HintAttribute);
    std::string right;
    if (!browser.notice.empty()) {
        right.append(" ").append(browser.notice).append(" ");
    } else if (browser.filter.active()) {
        right.append(" Filter: ").append(std::to_string(browser.shown.entries.size()));
        right.append(" of ").append(std::to_string(browser.listed.size())).append(" ");
    }
    PutCells(static_cast<uint8_t>(BorderEndColumn + 1 - right.size()), BorderRow, right, HintAttribute);
}

void Find(Browser& browser, int direction) {
    const std::optional<std::size_t> found = FindText(browser.shown, browser.findText, direction);
    if (found) {
        browser.shown.top = *found;
    } else {
        browser.notice = NotFound;
        ErrorBeep();
    }
}

// The prompt starts empty; the text it found with (or failed to) is the one F3 and Shift-F3 look for.
void PromptFind(Browser& browser) {
    LimitedText<50> typed;
    const auto answer = [&](std::string_view text) -> std::optional<std::string_view> {
        if (text.empty()) return NotFound;
        browser.findText = text;
        browser.searched = true;
        const std::optional<std::size_t> found = FindText(browser.shown, text, +1);
        if (!found) return NotFound;
        browser.shown.top = *found;
        return std::nullopt;
    };
    RunPrompt(" Find: name, location, sysop, phone or zone:net/node ", " Enter finds  Esc closes ", typed,
              answer);
}

void PromptGo(Browser& browser) {
    LimitedText<17> text;
    const uint16_t zone = browser.shown.topEntry() != nullptr ? browser.shown.topEntry()->zone : 0;
    const auto answer = [&](std::string_view typed) -> std::optional<std::string_view> {
        const std::optional<NodeAddress> address = ParseAddress(typed, zone);
        if (!address) return NotAnAddress;
        const std::optional<std::size_t> found = FindAddress(browser.shown, *address);
        if (!found) return NoSuchAddress;
        browser.shown.top = *found;
        return std::nullopt;
    };
    RunPrompt(" Go to zone:net/node, zone:net or net/node ", " Enter goes  Esc closes ", text, answer);
}

// False, the filter as it was, when the memory for the shown entries cannot be had: only the first
// filter of a list takes any.
bool SetFilter(Browser& browser, const NodeFilter& filter) {
    if (!ApplyFilter(browser.listed, filter, browser.shown)) return false;
    browser.filter = filter;
    return true;
}

// The browser's own lists of the entries; when the memory for them cannot be had, the dialog says so,
// and Ignore gives the list up for an empty one.
void ListLoadedEntries(Browser& browser, const NodeFilter& filter) {
    const auto listed = [&] {
        const bool had = ListEntries(browser.list, browser.listed) && SetFilter(browser, filter);
        return had ? StatusSuccess : StatusNotEnoughMemory;
    };
    if (CheckedFileStep(ReadingLabel, FindMode::Normal, listed) == StatusSuccess) return;
    ReleaseNodelist(browser.list);
    browser.listed.clear();
    browser.listed.shrink_to_fit();
    SetFilter(browser, filter);
}

// The filter's choices name every distinct user flag of the list, which can be as many as its size
// allows: where the memory for them cannot be had, the dialog says so, and Ignore leaves the filter
// closed.
bool GatherChoices(Browser& browser) {
    if (browser.choices) return true;
    const auto gather = [&] {
        const bool built = Built([&] {
            browser.choices = FilterChoices(UserFlagsOf(browser.list));
            return true;
        });
        return built ? StatusSuccess : StatusNotEnoughMemory;
    };
    return CheckedFileStep(ChoicesLabel, FindMode::Normal, gather) == StatusSuccess;
}

void ChangeFilter(Browser& browser) {
    if (!GatherChoices(browser)) return;
    if (const std::optional<NodeFilter> filter = EditFilter(*browser.choices, browser.filter)) {
        SetFilter(browser, *filter);
    }
}

std::string PickedText(const NodeEntry& entry) {
    return std::string(entry.systemName()) + " (" + AddressText(entry) + ")";
}

void ActOnExtendedKey(Browser& browser, uint8_t scanCode) {
    switch (scanCode) {
        case ScanF2:
            if (browser.shown.topEntry() != nullptr) ShowFlagsBox(*browser.shown.topEntry());
            break;
        case ScanF3:
            if (browser.searched) {
                Find(browser, +1);
            } else {
                PromptFind(browser);
            }
            break;
        case ScanShiftF3:
            if (browser.searched) Find(browser, -1);
            break;
        case ScanF4:
            ChangeFilter(browser);
            break;
        default:
            browser.shown.top = MovedTop(browser.shown, scanCode);
            break;
    }
}

// Pages until Esc, or in the pick mode until Enter on an entry; gives the picked entry.
std::optional<std::string> Browse(Browser& browser) {
    for (;;) {
        DrawNodePage(browser.shown);
        // The top entry begins in the first cell of the page's window; a screen reader starts there.
        if (browser.shown.topEntry() != nullptr) SetReaderCursor(GetWindow().x1, GetWindow().y1);
        DrawBottomBorder(browser);
        browser.notice = {};
        const uint8_t key = GetKey();
        const NodeEntry* top = browser.shown.topEntry();
        switch (key) {
            case CharEscape:
                return std::nullopt;
            case 0:
                ActOnExtendedKey(browser, GetKey());
                break;
            case '/':
                PromptFind(browser);
                break;
            case 'G':
            case 'g':
                PromptGo(browser);
                break;
            case '*':
                SetFilter(browser, NodeFilter{});
                break;
            case CharEnter:
                if (browser.mode == BrowseMode::Pick && top != nullptr) return PickedText(*top);
                break;
            default:
                break;
        }
    }
}

std::optional<std::string> RunBrowser(BrowseMode mode, const NodeFilter& filter) {
    console.textAttribute = YellowOnBlack;
    ClearWindow();
    DrawCrunched(NodelistFrameImage, 0);
    Browser browser;
    browser.mode = mode;
    browser.list = LoadNodelist();
    ListLoadedEntries(browser, filter);
    const std::optional<std::string> picked = Browse(browser);
    SetWindow(1, 1, ScreenColumns, ScreenRows);
    ReleaseNodelist(browser.list);
    return picked;
}

}  // namespace

void DrawNodeEntry(const NodeEntry* entry) {
    if (entry == nullptr) return;
    SetForeground(console.monochromeScreen ? MonochromeNameColour : NameColour);
    PutLine("System name     : ", entry->systemName());
    SetForeground(TextColour);
    PutLine("Telephone number: ", entry->phone());
    PutLine("Location        : ", entry->location());
    PutText("System type     : ");
    PutText(KindTexts[entry->kind]);
    PutAddress(*entry);
    NewLine();
    PutLine("Sysop           : ", entry->sysop());
    PutText("Modem speed: ");
    PutText(entry->speed());
    PutText("   Error correction: ");
    PutText(YesNo(entry->errorCorrection));
    PutText("  Compression: ");
    PutText(YesNo(entry->compression));
    NewLine();
    PutText("Modem type: ");
    PutText(ModemTexts[entry->modemType]);
    PutText("   Crash mail: ");
    PutText(YesNo(entry->crashMail));
}

void DrawNodePage(const ShownEntries& shown) {
    SetWindow(2, 2, 78, 24);
    ClearWindow();
    for (std::size_t at = shown.top; at < shown.entries.size() && at < shown.top + EntriesPerPage; ++at) {
        if (at > shown.top) {
            NewLine();
            NewLine();
        }
        DrawNodeEntry(shown.entries[at]);
    }
}

void ShowNodelist() {
    RunBrowser(BrowseMode::Look, NodeFilter{});
}

std::optional<std::string> PickNodelistSystem() {
    return RunBrowser(BrowseMode::Pick,
                      NodeFilter{KindBit(ZoneCoordinator) | KindBit(RegionalHost) | KindBit(AreaHub), {}});
}

}  // namespace quorvix
