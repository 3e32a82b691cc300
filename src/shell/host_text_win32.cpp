#include <io.h>
#include <windows.h>

#include <cerrno>

#include "fileio/host_files.h"
#include "shell/host_text.h"

namespace quorvix {

namespace {

// Bytes that are no UTF-8 become U+FFFD, so that the console shows where they were.
std::wstring Utf16(std::string_view text) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

bool WriteToConsole(HANDLE console, std::string_view text) {
    const std::wstring wide = Utf16(text);
    std::size_t done = 0;
    while (done < wide.size()) {
        DWORD written = 0;
        const DWORD count = static_cast<DWORD>(wide.size() - done);
        if (!WriteConsoleW(console, wide.data() + done, count, &written, nullptr) || written == 0) {
            errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const wchar_t* commandLine) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(commandLine, &count);
    if (wide == nullptr) return {};
    std::vector<std::string> arguments;
    for (int index = 0; index < count; ++index) arguments.push_back(host::Utf8(wide[index]));
    LocalFree(wide);
    return arguments;
}

char** Utf8Arguments(int& argc, char** argv) {
    static std::vector<std::string> texts;
    static std::vector<char*> values;
    texts = SplitCommandLine(GetCommandLineW());
    if (texts.empty()) return argv;
    values.clear();
    for (std::string& text : texts) values.push_back(text.data());
    values.push_back(nullptr);
    argc = static_cast<int>(texts.size());
    return values.data();
}

bool WriteText(std::FILE* stream, std::string_view text) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    }
    // What the stream still holds goes first, in its place before the text.
    return std::fflush(stream) == 0 && WriteToConsole(handle, text);
}

}  // namespace quorvix
