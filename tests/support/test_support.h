// Helpers for the unit tests: scripted runs of the program's actions, screen reading, scratch folders.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/memory_reserve.h"
#include "console/scripted_frontend.h"

namespace quorvix::test {

// How a scripted run ended.
struct RunResult {
    bool returned = false;   // the action returned normally
    bool exhausted = false;  // the action asked for more keys than the script held: the test fails
    bool ended = false;      // the action ended the program
    int exitCode = -1;
    std::string lastWords;
};

// Runs the action with a fresh scripted console and these keys.
RunResult RunScripted(std::vector<KeyEvent> keys, const std::function<void()>& action,
                      bool monochrome = false);
// Runs the action on the console as it is, with more keys for the existing script.
RunResult Continue(std::vector<KeyEvent> keys, const std::function<void()>& action);

// Key lists for scripts: parts joined, and one key repeated.
std::vector<KeyEvent> Keys(std::initializer_list<std::vector<KeyEvent>> parts);
std::vector<KeyEvent> Repeat(KeyEvent key, int count);

// Fills the console's screen with one cell, so that every cell an action writes (or leaves) shows.
void FillScreen(uint8_t character = '~', uint8_t attribute = 0x07);

// A description turned into a test name for a table of cases: "Up at the top" gives "Up_at_the_top".
std::string CaseName(std::string_view description);

// The characters of cells (column, row) to (column + count - 1, row) of a screen.
std::string TextAt(const ScreenBuffer& screen, int column, int row, int count);
inline std::string RowText(const ScreenBuffer& screen, int row) {
    return TextAt(screen, 1, row, 80);
}
uint8_t CharAt(const ScreenBuffer& screen, int column, int row);
uint8_t AttrAt(const ScreenBuffer& screen, int column, int row);
// The screen of the last key wait of the current script.
const ScreenShot& LastShot();

// While it lives, a test that runs as root runs with the effective user and group of "nobody", so that
// file permissions apply to it as to the program's real users; the current directory is opened to that
// user to read and enter (its other permissions stay). For anyone else it does nothing.
class AsOrdinaryUser {
   public:
    AsOrdinaryUser();
    ~AsOrdinaryUser();
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

   private:
    bool dropped_ = false;
};

// A fresh empty folder that is the current directory while the object lives.
class ScratchDir {
   public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, std::string_view bytes) const;
    std::string read(const std::string& name) const;

   private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Makes the nth next request for memory without exceptions (new (std::nothrow)) fail once, 0 being the
// very next; -1 lets every one through (helper threads count in it too). The program asks so for what
// a large file needs, and reports a failure instead of throwing.
extern std::atomic<int> nothrowAllocationsBeforeFailure;

// While it lives, room in a container (RoomFor) is had for no more than count elements, as if memory
// ran out past them.
class RoomLimited {
   public:
    explicit RoomLimited(std::size_t count) : saved_(RoomLimit) { RoomLimit = count; }
    ~RoomLimited() { RoomLimit = saved_; }
    RoomLimited(const RoomLimited&) = delete;
    RoomLimited& operator=(const RoomLimited&) = delete;

   private:
    std::size_t saved_;
};

}  // namespace quorvix::test
