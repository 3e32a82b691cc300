// Run-length compressed screen images and their one decoder.
#pragma once

#include <cstdint>

namespace quorvix {

// The codes of a crunched image, the decoder's and the screen compiler's: a byte from FirstCharacter
// up is a character, drawn in the current attribute at the current cell; the bytes below it change
// the attribute or the place, or stand for a run of cells. Every image starts with attribute 0.
namespace CrunchedCode {
inline constexpr uint8_t Foreground = 0x00;  // 0x00-0x0F: the foreground colour, 0-15
inline constexpr uint8_t LastForeground = 0x0F;
inline constexpr uint8_t Background = 0x10;  // 0x10-0x17: the background colour, 0-7
inline constexpr uint8_t LastBackground = 0x17;
inline constexpr uint8_t NextRow = 0x18;      // the first cell of the image's next row
inline constexpr uint8_t Blanks = 0x19;       // then count - 1: that many blanks
inline constexpr uint8_t Run = 0x1A;          // then count - 1 and a character: that many of it
inline constexpr uint8_t ToggleBlink = 0x1B;  // the attribute's blink bit turned over
inline constexpr uint8_t FirstCharacter = 0x20;
// The most cells one run code stands for.
inline constexpr int LongestRun = 256;
}  // namespace CrunchedCode

struct CrunchedImage {
    const uint8_t* data;
    uint16_t length;
};

// Decodes length bytes of image straight into the screen buffer from the byte offset destination.
// A cell that would fall past the end of the buffer is not written. Clears the reader cursor.
void DrawCrunched(const uint8_t* image, uint16_t destination, uint16_t length);
inline void DrawCrunched(const CrunchedImage& image, uint16_t destination) {
    DrawCrunched(image.data, destination, image.length);
}

}  // namespace quorvix
