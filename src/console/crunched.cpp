#include "console/crunched.h"

#include "console/console.h"

namespace quorvix {

namespace {

struct Decoder {
    uint8_t attribute = 0;
    uint32_t position;
    uint32_t rowStart;

    void write(uint8_t character) {
        // An image that breaks its placement would run off the buffer: such cells are dropped.
        if (position + 1 < ScreenBytes) {
            console.screen[position] = character;
            console.screen[position + 1] = attribute;
        }
        position += 2;
    }
    void run(uint8_t character, int count) {
        for (int i = 0; i < count; ++i) write(character);
    }
};

}  // namespace

void DrawCrunched(const uint8_t* image, uint16_t destination, uint16_t length) {
    // A new screen or a box over one: the cell a screen reader was left on may no longer mean anything.
    ClearReaderCursor();
    Decoder d{0, destination, destination};
    int remaining = length;
    const uint8_t* code = image;
    while (remaining > 0) {
        using namespace CrunchedCode;
        const uint8_t c = *code;
        int counted = 1;
        if (c >= FirstCharacter) {
            d.write(c);
        } else if (c <= LastForeground) {
            d.attribute = static_cast<uint8_t>((d.attribute & 0xF0) | (c - Foreground));
        } else if (c <= LastBackground) {
            d.attribute = static_cast<uint8_t>((d.attribute & 0x8F) | ((c - Background) << 4));
        } else if (c == NextRow) {
            d.rowStart += RowBytes;
            d.position = d.rowStart;
        } else if (c == Blanks) {
            d.run(' ', code[1] + 1);
            counted = 2;
        } else if (c == Run) {
            d.run(code[2], code[1] + 1);
            counted = 3;
        } else if (c == ToggleBlink) {
            d.attribute ^= 0x80;
        }
        code += counted;
        remaining -= counted;
    }
}

}  // namespace quorvix
