#include "fileio/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace quorvix {
namespace {

using test::ScratchDir;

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

TEST_F(FilesTest, NamesMatchWithoutRegardToCaseExactMatchFirst) {
    dir.write("quorvix.cnf", "conferences");
    EXPECT_EQ(ReadNamed("QUORVIX.CNF"), "conferences");
    EXPECT_EQ(ReadNamed("Quorvix.Cnf"), "conferences");

    dir.write("Data.txt", "mixed");
    dir.write("DATA.TXT", "upper");
    EXPECT_EQ(ReadNamed("Data.txt"), "mixed");
    EXPECT_EQ(ReadNamed("DATA.TXT"), "upper");
}

TEST_F(FilesTest, MissingFileIsFileNotFound) {
    TextFile file;
    AssignFile(file, "QUORVIX.BBS");
    EXPECT_EQ(OpenForReading(file), 2);
    EXPECT_EQ(file.mode, FileMode::Closed);
}

TEST_F(FilesTest, CreateReplacesTheEntryThatMatchesWithoutRegardToCase) {
    dir.write("smith.apl", "old contents that are longer");
    TextFile file;
    AssignFile(file, "SMITH.APL");
    ASSERT_EQ(CreateForWriting(file), 0);
    ASSERT_EQ(WriteLine(file, "new"), 0);
    ASSERT_EQ(CloseFile(file), 0);
    EXPECT_EQ(dir.read("smith.apl"), "new\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "SMITH.APL"));
}

TEST_F(FilesTest, WriteLineEndsEveryLineWithCrLf) {
    TextFile file;
    AssignFile(file, "OUT.TXT");
    ASSERT_EQ(CreateForWriting(file), 0);
    for (std::string_view line : {"one", "", "three"}) ASSERT_EQ(WriteLine(file, line), 0);
    ASSERT_EQ(CloseFile(file), 0);
    EXPECT_EQ(dir.read("OUT.TXT"), "one\r\n\r\nthree\r\n");
}

TEST_F(FilesTest, LargeFilesRoundTripAcrossBufferChunks) {
    std::string expected;
    TextFile out;
    AssignFile(out, "BIG.TXT");
    ASSERT_EQ(CreateForWriting(out), 0);
    for (int i = 0; i < 20000; ++i) {
        const std::string line = "line " + std::to_string(i);
        ASSERT_EQ(WriteLine(out, line), 0);
        expected += line + "\r\n";
    }
    ASSERT_EQ(CloseFile(out), 0);
    ASSERT_GT(expected.size(), 3u * 64 * 1024);
    EXPECT_EQ(dir.read("BIG.TXT"), expected);
    EXPECT_EQ(ReadNamed("BIG.TXT"), expected);
}

TEST_F(FilesTest, EndOfFileDeliversCtrlZWithSuccess) {
    dir.write("A.TXT", "AB");
    TextFile file;
    AssignFile(file, "A.TXT");
    ASSERT_EQ(OpenForReading(file), 0);
    uint8_t character = 0;
    EXPECT_EQ(ReadChar(file, character), 0);
    EXPECT_EQ(character, 'A');
    EXPECT_FALSE(AtEndOfFile(file));
    EXPECT_EQ(ReadChar(file, character), 0);
    EXPECT_EQ(character, 'B');
    EXPECT_TRUE(AtEndOfFile(file));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ReadChar(file, character), 0);
        EXPECT_EQ(character, 26);
        EXPECT_TRUE(AtEndOfFile(file));
    }
    EXPECT_EQ(CloseFile(file), 0);
}

TEST_F(FilesTest, StoredCtrlZEndsTheText) {
    dir.write("Z.TXT", std::string("A\x1A"
                                   "B",
                                   3));
    TextFile file;
    AssignFile(file, "Z.TXT");
    ASSERT_EQ(OpenForReading(file), 0);
    EXPECT_EQ(ReadAll(file), "A");
    uint8_t character = 0;
    EXPECT_EQ(ReadChar(file, character), 0);
    EXPECT_EQ(character, 26);
    EXPECT_TRUE(AtEndOfFile(file));
    CloseFile(file);

    dir.write("EMPTY.TXT", "");
    AssignFile(file, "EMPTY.TXT");
    ASSERT_EQ(OpenForReading(file), 0);
    EXPECT_TRUE(AtEndOfFile(file));
    CloseFile(file);
}

TEST_F(FilesTest, OperationsOnFilesInTheWrongModeFail) {
    TextFile file;
    uint8_t character = 0;
    EXPECT_EQ(OpenForReading(file), 102) << "never assigned";
    AssignFile(file, "NOTHERE.TXT");
    EXPECT_EQ(ReadChar(file, character), 104);
    EXPECT_EQ(character, 26);
    EXPECT_FALSE(AtEndOfFile(file));
    EXPECT_EQ(WriteLine(file, "x"), 105);
    EXPECT_EQ(CloseFile(file), 103);

    AssignFile(file, "OUT.TXT");
    ASSERT_EQ(CreateForWriting(file), 0);
    EXPECT_EQ(ReadChar(file, character), 104);
    EXPECT_FALSE(AtEndOfFile(file));
    EXPECT_EQ(CloseFile(file), 0);

    dir.write("IN.TXT", "x");
    AssignFile(file, "IN.TXT");
    ASSERT_EQ(OpenForReading(file), 0);
    EXPECT_EQ(WriteLine(file, "x"), 105);
    EXPECT_EQ(CloseFile(file), 0);
    EXPECT_EQ(CloseFile(file), 103);
}

TEST_F(FilesTest, NamesThatLeaveTheCurrentDirectoryAreRefused) {
    std::filesystem::create_directory(dir.path() / "sub");
    std::filesystem::current_path(dir.path() / "sub");
    dir.write("OUTSIDE.TXT", "secret");
    const std::vector<std::string> names = {"../OUTSIDE.TXT",       "..\\OUTSIDE.TXT", "/etc/passwd",
                                            std::string("A\0B", 3), std::string(".."), std::string(".")};
    for (const std::string& name : names) {
        TextFile file;
        AssignFile(file, name);
        EXPECT_EQ(OpenForReading(file), 3) << name;
        EXPECT_EQ(CreateForWriting(file), 3) << name;
        EXPECT_EQ(file.mode, FileMode::Closed);
    }
    EXPECT_EQ(dir.read("OUTSIDE.TXT"), "secret");
    std::filesystem::current_path(dir.path());
}

TEST_F(FilesTest, DirectoryInTheFilesPlaceIsAccessDenied) {
    std::filesystem::create_directory(dir.path() / "quorvix.cnf");
    TextFile file;
    AssignFile(file, "QUORVIX.CNF");
    EXPECT_EQ(OpenForReading(file), 5);
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(CreateForWriting(file), 5);
}

TEST_F(FilesTest, APipeOrADeviceInTheFilesPlaceIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo("QUORVIX.CNF", 0600), 0);  // an open would wait for a writer for ever
    std::filesystem::create_symlink("/dev/zero", dir.path() / "QUORVIX.BBS");  // endless
    for (const char* name : {"QUORVIX.CNF", "QUORVIX.BBS"}) {
        TextFile file;
        AssignFile(file, name);
        EXPECT_EQ(OpenForReading(file), 5) << name;
        EXPECT_EQ(file.fd, -1);
    }
    TextFile pipe;
    AssignFile(pipe, "QUORVIX.CNF");
    EXPECT_EQ(CreateForWriting(pipe), 152) << "a pipe without a reader is not ready, and no wait";
}

TEST_F(FilesTest, UnreadableFileIsAccessDenied) {
    dir.write("LOCKED.TXT", "x");
    ASSERT_EQ(chmod("LOCKED.TXT", 0), 0);
    const test::AsOrdinaryUser ordinaryUser;
    TextFile file;
    AssignFile(file, "LOCKED.TXT");
    EXPECT_EQ(OpenForReading(file), 5);
    EXPECT_EQ(CreateForWriting(file), 5);
}

TEST_F(FilesTest, FailedWriteBackIsReportedByTheClose) {
    std::filesystem::create_symlink("/dev/full", dir.path() / "FULL.TXT");
    TextFile file;
    AssignFile(file, "FULL.TXT");
    ASSERT_EQ(CreateForWriting(file), 0);
    EXPECT_EQ(WriteLine(file, "lost?"), 0);
    EXPECT_EQ(CloseFile(file), 101);
    EXPECT_EQ(file.mode, FileMode::Output) << "kept open so that the close can be repeated";
    EXPECT_EQ(CloseFile(file), 101);
}

TEST_F(FilesTest, AFileLeftOpenByAnIgnoredCloseGivesItsDescriptorBack) {
    std::filesystem::create_symlink("/dev/full", dir.path() / "FULL.TXT");
    const auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    };
    const auto before = openDescriptors();
    {
        TextFile file;
        AssignFile(file, "FULL.TXT");
        ASSERT_EQ(CreateForWriting(file), 0);
        EXPECT_EQ(WriteLine(file, "lost"), 0);
        EXPECT_EQ(CloseFile(file), 101);
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(FilesTest, FailedWriteOfAFullBufferIsReportedByTheWrite) {
    std::filesystem::create_symlink("/dev/full", dir.path() / "FULL.TXT");
    TextFile file;
    AssignFile(file, "FULL.TXT");
    ASSERT_EQ(CreateForWriting(file), 0);
    const std::string line(1000, 'x');
    uint16_t status = 0;
    int lines = 0;
    while (status == 0 && lines < 1000) {
        status = WriteLine(file, line);
        ++lines;
    }
    EXPECT_EQ(status, 101);
    EXPECT_LT(lines, 100);
}

struct PatternCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(MatchesPatternTest, DosWildcardsWithoutRegardToCase) {
    const PatternCase cases[] = {
        {"QUORLIST.*", "quorlist.012", true},
        {"QUORLIST.*", "QUORLIST.BAK", true},
        {"QUORLIST.*", "QUORLIST", true},  // as on DOS: no extension matches "*"
        {"*.*", "README", true},
        {"QUORLIST.*", "QUORLISTS.012", false},
        {"QUORLIST.???", "quorlist.012", true},
        {"QUORLIST.???", "quorlist.12", false},
        {"*", "anything", true},
        {"*.APL", "smith.apl", true},
        {"*.APL", "smith.aplx", false},
        {"A*B*C", "AxxBxxBxxC", true},
        {"A*B*C", "AxxBxxCx", false},
        {"?", "", false},
        {"", "", true},
    };
    for (const PatternCase& c : cases) {
        EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
}

TEST_F(FilesTest, FindDeliversEveryMatchInNameOrderThen18) {
    for (const char* name : {"quorlist.012", "QUORLIST.BAK", "other.txt", "quorlist"}) dir.write(name, "x");
    std::filesystem::create_directory(dir.path() / "quorlist.dir");
    FindState state;
    std::string name;
    ASSERT_EQ(FindFirst("QUORLIST.*", 0x3F, state, name), 0);
    std::vector<std::string> found{name};
    while (FindNext(state, name) == 0) found.push_back(name);
    EXPECT_EQ(found, (std::vector<std::string>{"QUORLIST.BAK", "quorlist", "quorlist.012", "quorlist.dir"}));
    EXPECT_EQ(FindNext(state, name), 18);

    ASSERT_EQ(FindFirst("QUORLIST.*", 0x00, state, name), 0);
    found = {name};
    while (FindNext(state, name) == 0) found.push_back(name);
    EXPECT_EQ(found, (std::vector<std::string>{"QUORLIST.BAK", "quorlist", "quorlist.012"}))
        << "directories need their bit";
}

TEST_F(FilesTest, FindWithoutAMatchOrWithAPathFails) {
    FindState state;
    std::string name;
    EXPECT_EQ(FindFirst("QUORLIST.*", 0x3F, state, name), 2);
    EXPECT_EQ(FindNext(state, name), 18);
    EXPECT_EQ(FindFirst("../*", 0x3F, state, name), 3);
}

struct ErrnoCase {
    int error;
    FileOp op;
    uint16_t status;
};

TEST(StatusFromErrnoTest, HostErrorsMapOntoTheStatusRanges) {
    const ErrnoCase cases[] = {
        {0, FileOp::Read, 0},         {ENOENT, FileOp::Open, 2},      {ENOTDIR, FileOp::Open, 3},
        {EMFILE, FileOp::Open, 4},    {ENFILE, FileOp::Create, 4},    {EACCES, FileOp::Open, 5},
        {EPERM, FileOp::Create, 5},   {EISDIR, FileOp::Open, 5},      {EBADF, FileOp::Read, 6},
        {ENOMEM, FileOp::Find, 8},    {ENOSPC, FileOp::Write, 101},   {ENOSPC, FileOp::Close, 101},
        {EDQUOT, FileOp::Write, 101}, {EROFS, FileOp::Create, 150},   {ENXIO, FileOp::Open, 152},
        {ENODEV, FileOp::Open, 152},  {EIO, FileOp::Read, 161},       {EIO, FileOp::Write, 160},
        {EIO, FileOp::Close, 160},    {EOVERFLOW, FileOp::Read, 162}, {EPROTO, FileOp::Write, 162},
    };
    for (const ErrnoCase& c : cases) {
        EXPECT_EQ(StatusFromErrno(c.error, c.op), c.status) << "errno " << c.error;
    }
}

TEST_F(FilesTest, InjectedReadFaultDeliversCtrlZAndLosesNothing) {
    dir.write("A.TXT", "ABC");
    TextFile file;
    AssignFile(file, "A.TXT");
    ASSERT_EQ(OpenForReading(file), 0);
    InjectFileFault(FileOp::Read, 2, 161);
    uint8_t character = 0;
    EXPECT_EQ(ReadChar(file, character), 0);
    EXPECT_EQ(character, 'A');
    EXPECT_EQ(ReadChar(file, character), 161);
    EXPECT_EQ(character, 26);
    EXPECT_EQ(ReadAll(file), "BC");
    CloseFile(file);
}

TEST_F(FilesTest, InjectedFaultsFailOnceAtTheirCall) {
    dir.write("A.TXT", "x");
    dir.write("QUORLIST.001", "x");
    dir.write("QUORLIST.002", "x");
    TextFile file;
    AssignFile(file, "A.TXT");
    InjectFileFault(FileOp::Open, 1, 5);
    EXPECT_EQ(OpenForReading(file), 5);
    EXPECT_EQ(OpenForReading(file), 0);
    CloseFile(file);

    AssignFile(file, "OUT.TXT");
    InjectFileFault(FileOp::Create, 1, 150);
    EXPECT_EQ(CreateForWriting(file), 150);
    ASSERT_EQ(CreateForWriting(file), 0);
    InjectFileFault(FileOp::Write, 1, 101);
    EXPECT_EQ(WriteLine(file, "once"), 101);
    EXPECT_EQ(WriteLine(file, "once"), 0);
    InjectFileFault(FileOp::Close, 1, 160);
    EXPECT_EQ(CloseFile(file), 160);
    EXPECT_EQ(file.mode, FileMode::Output);
    EXPECT_EQ(CloseFile(file), 0);
    EXPECT_EQ(dir.read("OUT.TXT"), "once\r\n");

    FindState state;
    std::string name;
    ASSERT_EQ(FindFirst("QUORLIST.*", 0x3F, state, name), 0);
    InjectFileFault(FileOp::Find, 1, 6);
    EXPECT_EQ(FindNext(state, name), 6);
    EXPECT_EQ(FindNext(state, name), 0);
    EXPECT_EQ(name, "QUORLIST.002");

    InjectFileFault(FileOp::Open, 1, 5);
    ClearFileFaults();
    AssignFile(file, "A.TXT");
    EXPECT_EQ(OpenForReading(file), 0);
    CloseFile(file);
}

}  // namespace
}  // namespace quorvix
