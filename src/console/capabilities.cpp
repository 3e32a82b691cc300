#include "console/capabilities.h"

#include "console/parameters.h"

namespace quorvix {

std::string Expand(const std::string& capability, int first, int second) {
    const int parameters[] = {first, second};
    return ExpandParameters(capability, parameters);
}

char LineDrawingByte(const Capabilities& capabilities, char name) {
    const std::string& pairs = capabilities.lineDrawing;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] == name) return pairs[i + 1];
    }
    return 0;
}

}  // namespace quorvix
