// The file layer on Windows: the host's errors as status codes, the attributes, the old file's
// attributes carried over by a replace, reparse points, devices, drives and streams in a name, files
// held open by others, and names beyond ASCII.
// tlhelp32.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fileio/files.h"
#include "files_fixture.h"

namespace quorvix::test {

uint32_t OwnProcessId() {
    return GetCurrentProcessId();
}

// This test program once more, running no test: a process that starts, ends and is waited for.
uint32_t GoneProcessId() {
    wchar_t program[MAX_PATH];
    EXPECT_GT(GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(program) + L"\" --gtest_filter=-*";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "cannot start " << GetLastError();
        return 0;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return process.dwProcessId;
}

// Any other process of the system that lives: there are always some (Wine's own services too).
uint32_t LiveProcessId() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    uint32_t live = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && live == 0;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID != 0 && entry.th32ProcessID != GetCurrentProcessId())
            live = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    EXPECT_NE(live, 0u);
    return live;
}

// Wine says yes to CreateSymbolicLinkW and makes nothing, so the link is looked for afterwards.
bool MakeSymbolicLink(const std::string& target, const std::string& name) {
    const std::filesystem::path link = std::filesystem::u8path(name);
    const std::filesystem::path to = std::filesystem::u8path(target);
    CreateSymbolicLinkW(link.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

namespace {

DWORD AttributesOf(const std::string& name) {
    return GetFileAttributesW(std::filesystem::u8path(name).c_str());
}

void SetAttributes(const std::string& name, DWORD attributes) {
    ASSERT_TRUE(SetFileAttributesW(std::filesystem::u8path(name).c_str(), attributes)) << name;
}

struct Win32ErrorCase {
    DWORD error;
    FileOp op;
    uint16_t status;
};

TEST(StatusFromHostErrorTest, WindowsErrorsAreTheDosCodes) {
    const Win32ErrorCase cases[] = {
        {ERROR_SUCCESS, FileOp::Read, 0},
        {ERROR_FILE_NOT_FOUND, FileOp::Open, 2},
        {ERROR_PATH_NOT_FOUND, FileOp::Create, 3},
        {ERROR_INVALID_NAME, FileOp::Create, 3},
        {ERROR_TOO_MANY_OPEN_FILES, FileOp::Open, 4},
        {ERROR_ACCESS_DENIED, FileOp::Create, 5},
        {ERROR_SHARING_VIOLATION, FileOp::Open, 5},
        {ERROR_LOCK_VIOLATION, FileOp::Read, 5},
        {ERROR_INVALID_HANDLE, FileOp::Close, 6},
        {ERROR_NOT_ENOUGH_MEMORY, FileOp::Find, 8},
        {ERROR_INVALID_DRIVE, FileOp::Open, 15},
        {ERROR_NOT_SAME_DEVICE, FileOp::Close, 17},
        {ERROR_HANDLE_DISK_FULL, FileOp::Write, 101},
        {ERROR_DISK_FULL, FileOp::Close, 101},
        {1295, FileOp::Write, 101},  // a disk quota exceeded
        {ERROR_IO_DEVICE, FileOp::Read, 161},
        {ERROR_IO_DEVICE, FileOp::Write, 160},
        {ERROR_NOT_SUPPORTED, FileOp::Read, 162},
        {ERROR_BAD_NETPATH, FileOp::Open, 162},
    };
    for (const Win32ErrorCase& c : cases) {
        EXPECT_EQ(StatusFromHostError(static_cast<int>(c.error), c.op), c.status) << "error " << c.error;
    }
    // The critical errors, write-protected (19) to general failure (31), are 150-162 in their order.
    for (DWORD error = ERROR_WRITE_PROTECT; error <= ERROR_GEN_FAILURE; ++error) {
        for (const FileOp op : {FileOp::Open, FileOp::Write}) {
            EXPECT_EQ(StatusFromHostError(static_cast<int>(error), op), error + 131) << "error " << error;
        }
    }
}

struct ReplaceCase {
    const char* what;
    DWORD attributes;  // of the old file
    uint16_t status;   // of the create
};

// The new file takes the old one's attributes; a read-only file is not replaced at all, as on DOS.
TEST_F(FilesTest, AReplacedFileKeepsItsAttributesAndAReadOnlyOneIsKept) {
    constexpr DWORD Compared = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    const ReplaceCase cases[] = {
        {"plain", FILE_ATTRIBUTE_NORMAL, StatusSuccess},
        {"hidden", FILE_ATTRIBUTE_HIDDEN, StatusSuccess},
        {"hidden system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, StatusSuccess},
        {"read-only", FILE_ATTRIBUTE_READONLY, StatusAccessDenied},
        {"read-only hidden", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, StatusAccessDenied},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        scratch.write("smith.apl", "old");
        SetAttributes("smith.apl", c.attributes);
        TextFile file;
        AssignFile(file, "SMITH.APL");
        ASSERT_EQ(CreateForWriting(file), c.status);
        if (c.status == StatusSuccess) {
            ASSERT_EQ(WriteLine(file, "new"), 0);
            ASSERT_EQ(CloseFile(file), 0);
        }
        EXPECT_EQ(scratch.read("smith.apl"), c.status == StatusSuccess ? "new\r\n" : "old");
        EXPECT_EQ(AttributesOf("smith.apl") & Compared, c.attributes & Compared);
        EXPECT_EQ(Entries(), std::vector<std::string>{"smith.apl"});
        SetAttributes("smith.apl", FILE_ATTRIBUTE_NORMAL);  // so that the scratch folder can go
    }
}

TEST_F(FilesTest, AReparsePointNamedLikeTheFileIsReplacedNeverFollowed) {
    std::filesystem::create_directory("elsewhere");
    dir.write("elsewhere\\victim.txt", "precious");
    if (!MakeSymbolicLink("elsewhere\\victim.txt", "SMITH.APL")) {
        GTEST_SKIP() << "this host makes no reparse points (Wine 8 does not)";
    }
    TextFile file;
    AssignFile(file, "SMITH.APL");
    ASSERT_EQ(CreateForWriting(file), 0);
    ASSERT_EQ(WriteLine(file, "answers"), 0);
    ASSERT_EQ(CloseFile(file), 0);
    EXPECT_EQ(AttributesOf("SMITH.APL") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(dir.read("SMITH.APL"), "answers\r\n");
    EXPECT_EQ(dir.read("elsewhere\\victim.txt"), "precious");
}

TEST_F(FilesTest, AHardLinkNamedLikeTheFileIsReplacedNeverWrittenThrough) {
    std::filesystem::create_directory("elsewhere");
    dir.write("elsewhere\\victim.txt", "precious");
    ASSERT_TRUE(CreateHardLinkW(L"SMITH.APL", L"elsewhere\\victim.txt", nullptr));
    TextFile file;
    AssignFile(file, "SMITH.APL");
    ASSERT_EQ(CreateForWriting(file), 0);
    ASSERT_EQ(WriteLine(file, "answers"), 0);
    ASSERT_EQ(CloseFile(file), 0);
    EXPECT_EQ(dir.read("SMITH.APL"), "answers\r\n");
    EXPECT_EQ(dir.read("elsewhere\\victim.txt"), "precious");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"SMITH.APL", "elsewhere"}));
}

// The program keeps names as UTF-8; Windows stores them as UTF-16, so "é" must come back as it went.
TEST_F(FilesTest, ANameBeyondAsciiIsStoredAndFoundAsItIs) {
    const std::string name = "D\xC3\xA9sir\xC3\xA9.APL";  // "Désiré.APL"
    TextFile out;
    AssignFile(out, name);
    ASSERT_EQ(CreateForWriting(out), 0);
    ASSERT_EQ(WriteLine(out, "bonjour"), 0);
    ASSERT_EQ(CloseFile(out), 0);
    EXPECT_EQ(Entries(), std::vector<std::string>{name});
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(name)));
    EXPECT_EQ(ReadNamed("d\xC3\xA9sir\xC3\xA9.apl"), "bonjour\r\n") << "the ASCII letters in another case";

    FindState state;
    std::string found;
    ASSERT_EQ(FindFirst("*.APL", 0, state, found), 0);
    EXPECT_EQ(found, name);
    int year = 0;
    EXPECT_EQ(ModificationYear(name, year), 0);
    EXPECT_GE(year, 2024);

    TextFile broken;
    AssignFile(broken, "\xFF\xFE.APL");  // no UTF-8
    EXPECT_EQ(CreateForWriting(broken), StatusPathNotFound);
    EXPECT_EQ(OpenForReading(broken), StatusPathNotFound);
}

// A drive ("C:NAME" is a folder of its own on each drive) or a stream ("NAME:stream" hides data in a
// file) leaves the current directory's entries as surely as a path does.
TEST_F(FilesTest, ADriveOrAStreamInTheNameIsRefused) {
    dir.write("SMITH.APL", "kept");
    for (const char* name : {"C:SMITH.APL", "SMITH.APL:hidden", "C:\\SMITH.APL", "SMITH.APL::$DATA"}) {
        TextFile file;
        AssignFile(file, name);
        EXPECT_EQ(OpenForReading(file), StatusPathNotFound) << name;
        EXPECT_EQ(CreateForWriting(file), StatusPathNotFound) << name;
    }
    EXPECT_EQ(dir.read("SMITH.APL"), "kept");
    EXPECT_EQ(Entries(), std::vector<std::string>{"SMITH.APL"});
}

// DOS device names are devices in every folder: never read (NUL would read as empty, CON wait for keys),
// never replaced.
TEST_F(FilesTest, ADeviceNameIsRefusedAtOnce) {
    for (const char* name : {"NUL", "nul"}) {
        TextFile file;
        AssignFile(file, name);
        EXPECT_EQ(OpenForReading(file), StatusAccessDenied) << name;
        EXPECT_EQ(file.handle, -1);
        EXPECT_EQ(CreateForWriting(file), StatusAccessDenied) << name;
    }
    EXPECT_TRUE(Entries().empty());
}

// What a mode of 0 is on POSIX: another program holds the file open and shares it with nobody.
TEST_F(FilesTest, AFileHeldOpenWithoutSharingIsAccessDenied) {
    dir.write("LOCKED.TXT", "x");
    const HANDLE held = CreateFileW(L"LOCKED.TXT", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    TextFile file;
    AssignFile(file, "LOCKED.TXT");
    EXPECT_EQ(OpenForReading(file), StatusAccessDenied);
    CloseHandle(held);
    EXPECT_EQ(OpenForReading(file), StatusSuccess);
    EXPECT_EQ(CloseFile(file), 0);
}

struct AttributeCase {
    const char* name;
    DWORD attributes;
    uint8_t mask;
    bool found;
};

// The hidden and system attributes are the host's own here, not only a leading ".".
TEST_F(FilesTest, FindTakesTheHostsHiddenAndSystemAttributes) {
    const AttributeCase cases[] = {
        {"PLAIN.TXT", FILE_ATTRIBUTE_NORMAL, 0x00, true},
        {"READONLY.TXT", FILE_ATTRIBUTE_READONLY, 0x00, true},
        {"HIDDEN.TXT", FILE_ATTRIBUTE_HIDDEN, 0x00, false},
        {"HIDDEN.TXT", FILE_ATTRIBUTE_HIDDEN, 0x02, true},
        {"SYSTEM.TXT", FILE_ATTRIBUTE_SYSTEM, 0x00, false},
        {"SYSTEM.TXT", FILE_ATTRIBUTE_SYSTEM, 0x04, true},
        {"BOTH.TXT", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0x02, false},
        {"BOTH.TXT", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0x06, true},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mask " + std::to_string(c.mask));
        ScratchDir scratch;
        scratch.write(c.name, "x");
        SetAttributes(c.name, c.attributes);
        FindState state;
        std::string found;
        EXPECT_EQ(FindFirst("*.TXT", c.mask, state, found), c.found ? 0 : 2);
        if (c.found) {
            EXPECT_EQ(found, c.name);
        }
        SetAttributes(c.name, FILE_ATTRIBUTE_NORMAL);
    }
}

}  // namespace
}  // namespace quorvix::test
