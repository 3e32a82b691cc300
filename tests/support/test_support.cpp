#include "support/test_support.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#ifdef _WIN32
#include <random>
#endif

namespace quorvix::test {

namespace {

RunResult Run(const std::function<void()>& action, bool stopWhenKeysRunOut) {
    RunResult result;
    try {
        action();
        result.returned = true;
    } catch (const ProgramEnded& end) {
        result.ended = true;
        result.exitCode = end.exitCode;
        result.lastWords = end.lastWords;
    } catch (const ScriptExhausted& exhausted) {
        result.exhausted = true;
        if (!stopWhenKeysRunOut) {
            ADD_FAILURE() << "the action waited for key " << exhausted.keysUsed + 1
                          << " but the script holds only " << exhausted.keysUsed;
        }
    }
    return result;
}

}  // namespace

RunResult RunScripted(std::vector<KeyEvent> keys, const std::function<void()>& action, bool monochrome) {
    StartScriptedConsole(std::move(keys), monochrome);
    return Run(action, false);
}

RunResult Continue(std::vector<KeyEvent> keys, const std::function<void()>& action) {
    ScriptRecord& script = Script();
    script.keys.insert(script.keys.end(), keys.begin(), keys.end());
    return Run(action, false);
}

std::vector<KeyEvent> Keys(std::initializer_list<std::vector<KeyEvent>> parts) {
    std::vector<KeyEvent> keys;
    for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

std::vector<KeyEvent> Repeat(KeyEvent key, int count) {
    return std::vector<KeyEvent>(count, key);
}

void FillScreen(uint8_t character, uint8_t attribute) {
    for (int offset = 0; offset < ScreenBytes; offset += 2) {
        console.screen[offset] = character;
        console.screen[offset + 1] = attribute;
    }
}

std::string CaseName(std::string_view description) {
    std::string name;
    for (char c : description) {
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name;
}

std::string TextAt(const ScreenBuffer& screen, int column, int row, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += static_cast<char>(screen[CellOffset(column + i, row)]);
    return text;
}

uint8_t CharAt(const ScreenBuffer& screen, int column, int row) {
    return screen[CellOffset(column, row)];
}
uint8_t AttrAt(const ScreenBuffer& screen, int column, int row) {
    return screen[CellOffset(column, row) + 1];
}

const ScreenShot& LastShot() {
    return Script().shots.back();
}

#ifdef _WIN32
// Windows has no root to step down from, and its file permissions are not the POSIX ones: a test's
// permissions are already its user's.
AsOrdinaryUser::AsOrdinaryUser() = default;
AsOrdinaryUser::~AsOrdinaryUser() = default;

ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()) {
    // No mkdtemp: a random name, until one is free that create_directory makes (it says false for a
    // folder that is there already).
    std::random_device seed;
    std::mt19937_64 names(seed());
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        std::filesystem::path candidate = temporary / ("quorvix-test-" + std::to_string(names()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
    }
    if (path_.empty()) std::abort();
    std::filesystem::current_path(path_);
}
#else
AsOrdinaryUser::AsOrdinaryUser() {
    if (geteuid() != 0) return;
    constexpr uid_t Nobody = 65534;
    struct stat here;
    if (stat(".", &here) != 0 || chmod(".", here.st_mode | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH) != 0 ||
        setegid(Nobody) != 0 || seteuid(Nobody) != 0) {
        std::abort();
    }
    dropped_ = true;
}

AsOrdinaryUser::~AsOrdinaryUser() {
    if (dropped_ && (seteuid(0) != 0 || setegid(0) != 0)) std::abort();
}

ScratchDir::ScratchDir() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvix-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (made == nullptr) std::abort();
    path_ = made;
    std::filesystem::current_path(path_);
}
#endif

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::atomic<int> nothrowAllocationsBeforeFailure = -1;

}  // namespace quorvix::test

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (quorvix::test::nothrowAllocationsBeforeFailure >= 0 &&
        quorvix::test::nothrowAllocationsBeforeFailure-- == 0) {
        return nullptr;
    }
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
