#include "widgets/field_editor.h"

#include <algorithm>

#include "console/console.h"

namespace quorvix {

namespace {

// One call of the editor. The position is 1-based in the text and may stand one past the field.
struct Field {
    uint8_t column;
    uint8_t row;
    uint8_t width;
    LimitedText<255> text;
    ClickPlace place;
    std::span<const ClickPlace> places;
    bool offersPick = false;
    int position = 1;
    bool insertMode = false;
};

int Length(const Field& field) {
    return static_cast<int>(field.text.size());
}

void PlaceCursor(const Field& field) {
    MoveCursor(static_cast<uint8_t>(field.column + field.position - 1), field.row);
}

void WriteTextAndBlanks(const Field& field) {
    MoveCursor(field.column, field.row);
    PutText(field.text.view());
    for (int i = Length(field); i < field.width; ++i) PutChar(' ');
}

void Redraw(const Field& field) {
    WriteTextAndBlanks(field);
    PlaceCursor(field);
}

void SetInsertMode(Field& field, bool on) {
    field.insertMode = on;
    SetCursorShape(on ? CursorBlock : CursorNormal);
}

void SetFieldAttribute() {
    if (console.monochromeScreen) {
        console.textAttribute = 0x09;
        return;
    }
    SetForeground(14);
    SetBackground(1);
}

void TypeCharacter(Field& field, char character) {
    if (field.position > field.width) return;
    const std::size_t index = static_cast<std::size_t>(field.position - 1);
    if (field.insertMode) {
        if (Length(field) >= field.width) return;
        field.text.insert(index, character);
        ++field.position;
        Redraw(field);
        return;
    }
    if (field.position == Length(field) + 1) {
        field.text.append(character);
    } else {
        field.text[index] = character;
    }
    PutChar(static_cast<uint8_t>(character));
    ++field.position;
    PlaceCursor(field);
}

void DeleteAtPosition(Field& field) {
    field.text.erase(static_cast<std::size_t>(field.position - 1));
    Redraw(field);
}

// Pasted text is typed character by character, as far as the field takes it; control characters
// would act as keys or hide in the answer, so they are left out.
void TypePaste(Field& field) {
    for (const char c : console.pastedText) {
        const auto code = static_cast<uint8_t>(c);
        if (code >= 0x20 && code != 0x7F) TypeCharacter(field, c);
    }
}

bool ClickedInField(const Field& field) {
    return ClickedPlace(std::span<const ClickPlace>(&field.place, 1)).has_value();
}

// The edit position of a click in the field: the clicked cell, or just after the text.
void MoveToClick(Field& field) {
    const int cell = console.mouseColumn - (console.window.x1 + field.column - 1) + 1;
    field.position = std::min(cell, Length(field) + 1);
    PlaceCursor(field);
}

// A click in the field moves the edit position there; a click on another place leaves the field.
bool HandleClick(Field& field, FieldExit& exit) {
    if (ClickedInField(field)) {
        MoveToClick(field);
        return false;
    }
    if (!ClickedPlace(field.places)) return false;
    exit = FieldExitClick;
    return true;
}

// Acts on an extended key; answers true with the way out when the key leaves the field.
bool HandleExtendedKey(Field& field, uint8_t scanCode, FieldExit& exit) {
    switch (scanCode) {
        case ScanMouseClick:
            return HandleClick(field, exit);
        case ScanPaste:
            TypePaste(field);
            return false;
        case ScanLeft:
            if (field.position > 1) --field.position;
            break;
        case ScanRight:
            if (field.position < field.width && field.position < Length(field) + 1) ++field.position;
            break;
        case ScanHome:
            field.position = 1;
            break;
        case ScanEnd:
            field.position = Length(field) + 1;
            SetInsertMode(field, false);
            break;
        case ScanIns:
            if (!field.text.empty()) SetInsertMode(field, !field.insertMode);
            return false;
        case ScanDel:
            DeleteAtPosition(field);
            return false;
        case ScanShiftTab:
        case ScanUp:
            exit = FieldExitPrevious;
            return true;
        case ScanDown:
            exit = FieldExitNext;
            return true;
        case ScanPgUp:
            exit = FieldExitPageUp;
            return true;
        case ScanPgDn:
            exit = FieldExitPageDown;
            return true;
        case ScanF2:
            if (!field.offersPick) return false;
            exit = FieldExitPick;
            return true;
        default:
            return false;
    }
    PlaceCursor(field);
    return false;
}

// Acts on an ordinary key; answers true with the way out when the key leaves the field.
bool HandleOrdinaryKey(Field& field, uint8_t key, FieldExit& exit) {
    switch (key) {
        case CharEnter:
            exit = FieldExitEnter;
            return true;
        case CharTab:
            exit = FieldExitNext;
            return true;
        case CharEscape:
            exit = FieldExitEscape;
            return true;
        case CharBackspace:
            if (field.position > 1) {
                --field.position;
                DeleteAtPosition(field);
            }
            return false;
        default:
            TypeCharacter(field, static_cast<char>(key));
            return false;
    }
}

FieldExit RunKeyLoop(Field& field) {
    FieldExit exit = FieldExitEnter;
    for (;;) {
        const uint8_t key = GetKey();
        const bool leaving =
            key == 0 ? HandleExtendedKey(field, GetKey(), exit) : HandleOrdinaryKey(field, key, exit);
        if (leaving) return exit;
    }
}

}  // namespace

std::optional<std::size_t> ClickedPlace(std::span<const ClickPlace> places) {
    const Window& w = console.window;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const ClickPlace& place = places[i];
        const auto column = static_cast<uint8_t>(w.x1 + place.column - 1);
        if (ClickedWithin(column, static_cast<uint8_t>(w.y1 + place.row - 1), place.width)) return i;
    }
    return std::nullopt;
}

FieldExit EditField(uint8_t column, uint8_t row, TextRef text, std::span<const ClickPlace> places,
                    bool offersPick) {
    Field field{
        column, row,       text.capacity(), LimitedText<255>(text.view()), {column, row, text.capacity()},
        places, offersPick};

    const uint8_t pageAttribute = console.textAttribute;
    SetFieldAttribute();
    Redraw(field);
    field.position = Length(field) + 1;
    PlaceCursor(field);
    // A field entered by a click on it starts where the click fell.
    if (LastKeyWasClick() && ClickedInField(field)) MoveToClick(field);
    SetInsertMode(field, false);

    const FieldExit exit = RunKeyLoop(field);

    text.assign(field.text.view());
    console.textAttribute = pageAttribute;
    WriteTextAndBlanks(field);
    MoveCursor(column, row);
    // Insert mode is the field's: the block does not follow onto the next place.
    SetCursorShape(CursorNormal);
    return exit;
}

}  // namespace quorvix
