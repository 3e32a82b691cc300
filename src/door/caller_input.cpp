#include "door/caller_input.h"

namespace quorvix {

void NormaliseCallerInput(CallerInput& input, std::string_view bytes, std::string& keys) {
    for (const char c : bytes) {
        const bool afterCr = input.afterCr;
        input.afterCr = c == '\r';
        switch (c) {
            case '\n':
                if (!afterCr) keys += '\r';
                break;
            case '\0':
                if (!afterCr) keys += '\0';
                break;
            case '\x7f':
                keys += '\b';
                break;
            default:
                keys += c;
                break;
        }
    }
}

}  // namespace quorvix
