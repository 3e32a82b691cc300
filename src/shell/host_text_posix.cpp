#include "shell/host_text.h"

namespace quorvix {

char** Utf8Arguments(int&, char** argv) {
    return argv;
}

bool WriteText(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace quorvix
