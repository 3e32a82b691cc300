// The start-up benchmark's peer: the least a full-screen ncursesw program does to show a first frame.
//   startup_peer --version        prints a version and ends, as `quorvix --version` does
//   startup_peer SCREEN MARK      shows SCREEN (25 lines of UTF-8 text, then an attribute byte a cell,
//                                 VGA colours), writes MARK once it is on the terminal, waits for a key
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int Rows = 25;
constexpr int Columns = 80;
// The nearest xterm colours of the VGA palette, as the program chooses them.
constexpr short Xterm[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

int Show(const char* screenFile, const char* markFile) {
    std::ifstream in(screenFile, std::ios::binary);
    const std::string screen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (screen.size() < Rows * Columns) return 1;
    const std::string attributes = screen.substr(screen.size() - Rows * Columns);
    std::setlocale(LC_ALL, "");
    initscr();
    cbreak();
    noecho();
    keypad(stdscr, TRUE);
    start_color();
    bool paired[128] = {};
    std::mbstate_t state{};
    const char* text = screen.data();
    const char* textEnd = screen.data() + screen.size() - Rows * Columns;
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns && text < textEnd && *text != '\n'; ++column) {
            wchar_t glyph[2] = {};
            const std::size_t length =
                std::mbrtowc(glyph, text, static_cast<std::size_t>(textEnd - text), &state);
            if (length == 0 || length > 4) return 1;
            text += length;
            const auto attribute = static_cast<unsigned char>(attributes[row * Columns + column]);
            const short pair = static_cast<short>(1 + (attribute & 0x7F));
            if (!paired[attribute & 0x7F]) {
                init_pair(pair, Xterm[attribute & 0x0F], Xterm[attribute >> 4 & 7]);
                paired[attribute & 0x7F] = true;
            }
            cchar_t cell;
            setcchar(&cell, glyph, (attribute & 0x80) ? A_BLINK : A_NORMAL, pair, nullptr);
            mvadd_wch(row, column, &cell);
        }
        if (text < textEnd) ++text;
    }
    refresh();
    if (std::FILE* mark = std::fopen(markFile, "wb")) std::fclose(mark);
    getch();
    endwin();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("startup_peer 1\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: startup_peer --version | startup_peer SCREEN MARK\n");
        return 2;
    }
    return Show(argv[1], argv[2]);
}
