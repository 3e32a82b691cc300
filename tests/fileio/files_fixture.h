// What the file layer's tests share: a scratch folder per test, reading a file through the layer, the
// folder's entries, and what each platform gives its own way (files_posix_test.cpp,
// files_win32_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/files.h"
#include "support/test_support.h"

namespace quorvix::test {

// Windows holds no two names that differ in letter case only.
#ifdef _WIN32
inline constexpr bool NamesMayDifferInCaseOnly = false;
#else
inline constexpr bool NamesMayDifferInCaseOnly = true;
#endif

inline bool SameText(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::toupper(x) == std::toupper(y); });
}

// A path's last part as the program keeps names: UTF-8.
inline std::string Utf8Name(const std::filesystem::path& path) {
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

// The names in the current directory, in name order.
inline std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(Utf8Name(entry.path()));
    std::sort(names.begin(), names.end());
    return names;
}

class FilesTest : public ::testing::Test {
   protected:
    void TearDown() override { ClearFileFaults(); }

    // Everything the file delivers up to its end, the delivered 26s left out.
    static std::string ReadAll(TextFile& file) {
        std::string text;
        while (!AtEndOfFile(file)) {
            uint8_t character = 0;
            EXPECT_EQ(ReadChar(file, character), 0);
            text += static_cast<char>(character);
        }
        return text;
    }

    static std::string ReadNamed(std::string_view name) {
        TextFile file;
        AssignFile(file, name);
        EXPECT_EQ(OpenForReading(file), 0) << name;
        std::string text = ReadAll(file);
        EXPECT_EQ(CloseFile(file), 0);
        return text;
    }

    ScratchDir dir;
};

uint32_t OwnProcessId();
// The number of a process that lived and is gone.
uint32_t GoneProcessId();
// The number of another process that lives while the test runs.
uint32_t LiveProcessId();
// Makes a symbolic link to target (on Windows a reparse point); false where the host cannot.
bool MakeSymbolicLink(const std::string& target, const std::string& name);

}  // namespace quorvix::test
