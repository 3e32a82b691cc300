// screenshot: renders a screen of the program as an SVG picture, and as PNG where a converter exists.
//   screenshot --image MainMenuImage --out menu.svg [--png]
//   screenshot --keys "F PgDn" --dir examples --out nodelist.svg [--png]
// With --keys the real program runs on a scripted console; the picture is the screen at the moment
// the program waits for the key after the last one given.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/crunched.h"
#include "console/scripted_frontend.h"
#include "screens/catalogue.h"
#include "screenshot/render.h"
#include "shell/program.h"

extern char** environ;

namespace {

using namespace quorvix;

struct Options {
    std::string image, keys, dir, out;
    bool png = false;
};

struct Picture {
    ScreenBuffer screen{};
    bool cursorVisible = false;
    int cursorColumn = 1, cursorRow = 1;
};

int Usage() {
    std::cerr << "usage: screenshot (--image NAME | --keys \"KEY ...\" [--dir DIR]) --out FILE.svg [--png]\n"
                 "images:";
    for (const ScreenEntry& entry : ScreenCatalogue) std::cerr << ' ' << entry.name;
    std::cerr
        << "\nkeys: Esc Enter Tab Space Backspace Up Down Left Right Home End PgUp PgDn Ins Del ShiftTab"
           " F1-F10, or characters to type\n";
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--image" && hasValue) {
            options.image = argv[++i];
        } else if (arg == "--keys" && hasValue) {
            options.keys = argv[++i];
        } else if (arg == "--dir" && hasValue) {
            options.dir = argv[++i];
        } else if (arg == "--out" && hasValue) {
            options.out = argv[++i];
        } else if (arg == "--png") {
            options.png = true;
        } else {
            return false;
        }
    }
    return !options.out.empty() && (options.image.empty() != options.keys.empty());
}

// An image drawn where the program draws it, on a cleared screen.
bool DrawImage(const std::string& name, Picture& picture) {
    for (const ScreenEntry& entry : ScreenCatalogue) {
        if (name != entry.name) continue;
        console.screen.fill(0);
        for (int i = 1; i < ScreenBytes; i += 2) console.screen[i] = 0x07;
        if (entry.image == nullptr) {
            for (int row = 0; row < OpeningScreenHeight; ++row)
                std::memcpy(&console.screen[CellOffset(1, row + 1)],
                            &OpeningScreenCells[row * OpeningScreenWidth * 2], OpeningScreenWidth * 2);
        } else {
            DrawCrunched(*entry.image, static_cast<uint16_t>(CellOffset(entry.column, entry.row)));
        }
        picture.screen = console.screen;
        return true;
    }
    std::cerr << "screenshot: no image named " << name << "\n";
    return false;
}

// Runs the program on the keys; the picture is the last screen it showed while waiting for a key.
bool RunProgram(const Options& options, Picture& picture) {
    const auto keys = KeysFromScript(options.keys);
    if (!keys) {
        std::cerr << "screenshot: cannot type the key list \"" << options.keys << "\"\n";
        return false;
    }
    std::error_code error;
    if (!options.dir.empty()) std::filesystem::current_path(options.dir, error);
    if (error) {
        std::cerr << "screenshot: cannot enter " << options.dir << ": " << error.message() << "\n";
        return false;
    }
    StartScriptedConsole(*keys);
    const FrontEnd frontEnd = console.frontEnd;
    char name[] = "quorvix";
    char* argv[] = {name, nullptr};
    try {
        RunQuorvix(1, argv, frontEnd);
    } catch (const ScriptExhausted&) {
    } catch (const ProgramEnded& end) {
        std::cerr << "screenshot: the program ended (exit code " << end.exitCode
                  << ") before the keys ran out\n";
        return false;
    }
    if (Script().shots.empty()) return false;
    const ScreenShot& shot = Script().shots.back();
    picture.screen = shot.screen;
    picture.cursorVisible = !shot.cursorShape.hidden();
    picture.cursorColumn = shot.cursorX;
    picture.cursorRow = shot.cursorY;
    return true;
}

bool Executable(const std::filesystem::path& path) {
    return ::access(path.c_str(), X_OK) == 0;
}

std::string FindProgram(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(0, colon)) / name;
        if (Executable(candidate)) return candidate.string();
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }
    return {};
}

// Runs a converter without a shell, so that file names are passed exactly as given.
bool RunConverter(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes the PNG beside the SVG; a missing converter only skips it.
bool WritePng(const std::string& svg) {
    const std::string png = std::filesystem::path(svg).replace_extension(".png").string();
    if (const std::string rsvg = FindProgram("rsvg-convert"); !rsvg.empty())
        return RunConverter({rsvg, "--output", png, svg});
    if (const std::string convert = FindProgram("convert"); !convert.empty())
        return RunConverter({convert, svg, png});
    std::cerr << "screenshot: no SVG converter found; " << png << " not written\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return Usage();
    const std::filesystem::path out = std::filesystem::absolute(options.out);
    Picture picture;
    const bool drawn =
        options.image.empty() ? RunProgram(options, picture) : DrawImage(options.image, picture);
    if (!drawn) return 1;
    std::ofstream file(out, std::ios::binary);
    file << RenderSvg(picture.screen, picture.cursorVisible, picture.cursorColumn, picture.cursorRow);
    file.close();
    if (!file) {
        std::cerr << "screenshot: cannot write " << out << "\n";
        return 1;
    }
    if (options.png && !WritePng(out.string())) {
        std::cerr << "screenshot: the PNG conversion of " << out << " failed\n";
        return 1;
    }
    return 0;
}
