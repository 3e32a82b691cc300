#include "application/field_editor.h"

#include "console/console.h"

namespace quorvix {

namespace {

// One call of the editor. The position is 1-based in the text and may stand one past the field.
struct Field {
    uint8_t column;
    uint8_t row;
    uint8_t width;
    LimitedText<255> text;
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

// Acts on an extended key; answers true with the way out when the key leaves the field.
bool HandleExtendedKey(Field& field, uint8_t scanCode, FieldExit& exit) {
    switch (scanCode) {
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

FieldExit EditField(uint8_t column, uint8_t row, TextRef text, bool offersPick) {
    Field field{column, row, text.capacity(), LimitedText<255>(text.view()), offersPick};

    const uint8_t pageAttribute = console.textAttribute;
    SetFieldAttribute();
    Redraw(field);
    field.position = Length(field) + 1;
    PlaceCursor(field);
    SetInsertMode(field, false);

    const FieldExit exit = RunKeyLoop(field);

    text.assign(field.text.view());
    console.textAttribute = pageAttribute;
    WriteTextAndBlanks(field);
    MoveCursor(column, row);
    return exit;
}

}  // namespace quorvix
