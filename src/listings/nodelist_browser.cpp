#include "listings/nodelist_browser.h"

#include "console/console.h"
#include "console/crunched.h"
#include "screens/catalogue.h"

namespace quorvix {

namespace {

constexpr uint8_t EntriesPerPage = 3;
constexpr uint8_t NameColour = 15;
constexpr uint8_t MonochromeNameColour = 7;
constexpr uint8_t TextColour = 14;
constexpr uint8_t YellowOnBlack = 0x0E;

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
    PutNumber(entry.zone);
    PutChar(':');
    PutNumber(entry.net);
    PutChar('/');
    PutNumber(entry.node);
}

NodeEntry* MovedTop(NodeEntry* top, uint8_t scanCode) {
    if (top == nullptr) return top;
    int steps = 0;
    switch (scanCode) {
        case ScanUp:
        case ScanWheelUp:
            steps = -1;
            break;
        case ScanDown:
        case ScanWheelDown:
            steps = 1;
            break;
        case ScanPgUp:
            steps = -EntriesPerPage;
            break;
        case ScanPgDn:
            steps = EntriesPerPage;
            break;
        default:
            break;
    }
    for (; steps < 0 && top->previous != nullptr; ++steps) top = top->previous;
    for (; steps > 0 && top->next != nullptr; --steps) top = top->next;
    return top;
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

void DrawNodePage(const NodeEntry* topEntry) {
    SetWindow(2, 2, 78, 24);
    ClearWindow();
    DrawNodeEntry(topEntry);
    const NodeEntry* entry = topEntry;
    for (int shown = 1; shown < EntriesPerPage && entry != nullptr && entry->next != nullptr; ++shown) {
        entry = entry->next;
        NewLine();
        NewLine();
        DrawNodeEntry(entry);
    }
}

void ShowNodelist() {
    console.textAttribute = YellowOnBlack;
    ClearWindow();
    DrawCrunched(NodelistFrameImage, 0);
    NodeList list = LoadNodelist();
    NodeEntry* topEntry = list.head;
    bool done = false;
    while (!done) {
        DrawNodePage(topEntry);
        // The top entry begins in the first cell of the page's window; a screen reader starts there.
        if (topEntry != nullptr) SetReaderCursor(GetWindow().x1, GetWindow().y1);
        uint8_t key = GetKey();
        if (key == CharEscape) {
            done = true;
        } else if (key == 0) {
            topEntry = MovedTop(topEntry, GetKey());
        }
    }
    SetWindow(1, 1, ScreenColumns, ScreenRows);
    ReleaseNodelist(list);
}

}  // namespace quorvix
