// Run-length compressed screen images and their one decoder.
#pragma once

#include <cstdint>

namespace quorvix {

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
