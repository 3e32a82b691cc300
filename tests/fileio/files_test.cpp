#include "fileio/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quorvix {
namespace {

using test::ScratchDir;

// While it lives, no file of the process may grow: every write of a byte fails as on a full disk
// (EFBIG, with the signal that would end the process ignored).
class FullDisk {
   public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

   private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

bool SameText(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::toupper(x) == std::toupper(y); });
}

// The names in the current directory, in name order.
std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename());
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
    EXPECT_EQ(file.handle, -1);
    EXPECT_EQ(CreateForWriting(file), 5);
}

TEST_F(FilesTest, APipeOrADeviceInTheFilesPlaceIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo("QUORVIX.CNF", 0600), 0);  // an open would wait for a writer for ever
    std::filesystem::create_symlink("/dev/zero", dir.path() / "QUORVIX.BBS");  // endless
    for (const char* name : {"QUORVIX.CNF", "QUORVIX.BBS"}) {
        TextFile file;
        AssignFile(file, name);
        EXPECT_EQ(OpenForReading(file), 5) << name;
        EXPECT_EQ(file.handle, -1);
    }
    TextFile pipe;
    AssignFile(pipe, "QUORVIX.CNF");
    EXPECT_EQ(CreateForWriting(pipe), 5) << "only a file or a link is ever replaced, and no wait";
    EXPECT_EQ(Entries(), (std::vector<std::string>{"QUORVIX.BBS", "QUORVIX.CNF"}));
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

TEST_F(FilesTest, AFileThatMayNotBeWrittenIsNotReplaced) {
    dir.write("SMITH.APL", "kept");
    ASSERT_EQ(chmod("SMITH.APL", 0444), 0);
    ASSERT_EQ(chmod(".", 0777), 0);  // the folder itself may be written
    const test::AsOrdinaryUser ordinaryUser;
    TextFile file;
    AssignFile(file, "SMITH.APL");
    EXPECT_EQ(CreateForWriting(file), 5);
    EXPECT_EQ(dir.read("SMITH.APL"), "kept");
}

struct LinkCase {
    const char* what;
    void (*prepare)();
    const char* elsewhere;      // the file the link leads to, in the folder "elsewhere"
    const char* elsewhereText;  // what it must still hold afterwards; null: it must not exist
};

TEST_F(FilesTest, ALinkNamedLikeTheFileIsReplacedNeverWrittenThrough) {
    const LinkCase cases[] = {
        {"symbolic link to a file elsewhere",
         [] { std::filesystem::create_symlink("elsewhere/victim.txt", "SMITH.APL"); }, "elsewhere/victim.txt",
         "precious"},
        {"dangling symbolic link", [] { std::filesystem::create_symlink("elsewhere/new.txt", "SMITH.APL"); },
         "elsewhere/new.txt", nullptr},
        {"hard link", [] { std::filesystem::create_hard_link("elsewhere/victim.txt", "SMITH.APL"); },
         "elsewhere/victim.txt", "precious"},
        {"symbolic link in another case",
         [] { std::filesystem::create_symlink("elsewhere/victim.txt", "smith.apl"); }, "elsewhere/victim.txt",
         "precious"},
    };
    for (const LinkCase& c : cases) {
        ScratchDir scratch;
        std::filesystem::create_directory("elsewhere");
        scratch.write("elsewhere/victim.txt", "precious");
        c.prepare();
        TextFile file;
        AssignFile(file, "SMITH.APL");
        ASSERT_EQ(CreateForWriting(file), 0) << c.what;
        ASSERT_EQ(WriteLine(file, "answers"), 0);
        ASSERT_EQ(CloseFile(file), 0);
        std::vector<std::string> entries = Entries();
        std::erase(entries, "elsewhere");
        ASSERT_EQ(entries.size(), 1u) << c.what << ": no file of our own is left";
        const std::string& written = entries[0];
        EXPECT_TRUE(SameText(written, "SMITH.APL")) << written;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(written))) << c.what;
        EXPECT_EQ(scratch.read(written), "answers\r\n") << c.what;
        if (c.elsewhereText == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(c.elsewhere)) << c.what;
        } else {
            EXPECT_EQ(scratch.read(c.elsewhere), c.elsewhereText) << c.what;
        }
    }
}

TEST_F(FilesTest, TheRealNameHoldsTheOldFileOrNothingUntilTheClose) {
    dir.write("SMITH.APL", "old answers\r\n");
    {
        TextFile file;
        AssignFile(file, "SMITH.APL");
        ASSERT_EQ(CreateForWriting(file), 0);
        for (int line = 0; line < 5000; ++line) ASSERT_EQ(WriteLine(file, std::string(40, 'n')), 0);
        EXPECT_EQ(dir.read("SMITH.APL"), "old answers\r\n") << "written out, not yet in place";
    }  // the run ends without the close: the half-written file goes
    EXPECT_EQ(dir.read("SMITH.APL"), "old answers\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"SMITH.APL"});
    {
        TextFile file;
        AssignFile(file, "JONES.APL");
        ASSERT_EQ(CreateForWriting(file), 0);
        ASSERT_EQ(WriteLine(file, "x"), 0);
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"SMITH.APL"});
}

TEST_F(FilesTest, ANewFileNotYetInPlaceGoesWhenTheRunEnds) {
    dir.write("SMITH.APL", "old answers\r\n");
    // std::exit, as every way out of the program ends, destroys no local of the flow it ends.
    EXPECT_EXIT(
        {
            TextFile file;
            AssignFile(file, "SMITH.APL");
            if (CreateForWriting(file) != 0 || WriteLine(file, "new") != 0) std::exit(1);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(Entries(), std::vector<std::string>{"SMITH.APL"});
    EXPECT_EQ(dir.read("SMITH.APL"), "old answers\r\n");
}

// A process ended by SIGKILL while it wrote leaves its new file behind; the next write in the folder
// removes it, and only it: never a file of a process still alive, a name not exactly ours, or a link or
// a directory of our name.
// A whole file read at once (an archive, a difference) takes the memory it needs, not twice it; past
// the limit it fails and keeps nothing.
TEST_F(FilesTest, AWholeFileTakesNoMoreMemoryThanItsBytes) {
    const std::string bytes(600000, '\x1a');
    dir.write("BIG.BIN", bytes);
    const std::pair<std::size_t, uint16_t> cases[] = {
        {bytes.size(), StatusSuccess}, {1 << 20, StatusSuccess}, {bytes.size() - 1, StatusFileTooLarge}};
    for (const auto& [limit, status] : cases) {
        SCOPED_TRACE(limit);
        TextFile file;
        AssignFile(file, "BIG.BIN");
        ASSERT_EQ(OpenForReading(file), 0);
        std::vector<uint8_t> read;
        EXPECT_EQ(ReadWholeFile(file, limit, read), status);
        EXPECT_EQ(read.size(), status == StatusSuccess ? bytes.size() : 0u);
        EXPECT_LE(read.capacity(), bytes.size());
        EXPECT_EQ(CloseFile(file), 0);
    }
}

TEST_F(FilesTest, TheNextWriteSweepsTheNewFilesOfProcessesThatAreGone) {
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone);
    const std::string alive = std::to_string(getppid());
    const std::string self = std::to_string(getpid());
    const std::vector<std::string> swept = {".quorvix-" + dead + "-0.new", ".quorvix-" + dead + "-99.new"};
    std::vector<std::string> kept = {".quorvix-" + alive + "-0.new",
                                     ".quorvix-" + self + "-7.new",
                                     ".quorvix-0" + dead + "-0.new",
                                     ".quorvix-" + dead + "-00.new",
                                     ".quorvix-" + dead + "-100.new",
                                     ".quorvix-" + dead + "-0.new.old",
                                     ".quorvix-" + dead + "-x.new",
                                     ".quorvix-" + dead + ".new",
                                     "quorvix-" + dead + "-0.new",
                                     ".Quorvix-" + dead + "-0.new",
                                     ".quorvix--" + dead + "-0.new",
                                     ".quorvix-" + dead + "-0.NEW",
                                     "OTHER.TXT"};
    for (const std::string& name : swept) dir.write(name, "half");
    for (const std::string& name : kept) dir.write(name, "keep");
    const std::string link = ".quorvix-" + dead + "-1.new";
    const std::string folder = ".quorvix-" + dead + "-2.new";
    ASSERT_EQ(symlink("OTHER.TXT", link.c_str()), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    kept.push_back(link);
    kept.push_back(folder);

    TextFile file;
    AssignFile(file, "SMITH.APL");
    ASSERT_EQ(CreateForWriting(file), 0);
    ASSERT_EQ(WriteLine(file, "new"), 0);
    ASSERT_EQ(CloseFile(file), 0);
    kept.push_back("SMITH.APL");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Entries(), kept);
    EXPECT_EQ(dir.read("OTHER.TXT"), "keep");
}

// With SIGXFSZ ignored, a file-size limit anywhere in the file makes the write fail as a full disk
// does, and the half-written new file goes with the file given up.
TEST_F(FilesTest, AFileSizeLimitIsADiskFullAndLeavesNoNewFile) {
    for (const rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{70000}}) {
        SCOPED_TRACE(limit);
        dir.write("SMITH.APL", "old answers\r\n");
        uint16_t status = 0;
        {
            TextFile file;
            AssignFile(file, "SMITH.APL");
            ASSERT_EQ(CreateForWriting(file), 0);
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit lowered = saved;
            lowered.rlim_cur = limit;
            setrlimit(RLIMIT_FSIZE, &lowered);
            const std::string line(1000, 'x');
            for (int n = 0; n < 200 && status == 0; ++n) status = WriteLine(file, line);
            if (status == 0) status = CloseFile(file);
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, previous);
        }
        EXPECT_EQ(status, StatusDiskFull);
        EXPECT_EQ(Entries(), std::vector<std::string>{"SMITH.APL"});
        EXPECT_EQ(dir.read("SMITH.APL"), "old answers\r\n");
    }
}

TEST_F(FilesTest, AFailedReplaceHasItsOwnStatusAndTheCloseGoesOnFromThere) {
    dir.write("SMITH.APL", "old");
    TextFile file;
    AssignFile(file, "SMITH.APL");
    ASSERT_EQ(CreateForWriting(file), 0);
    ASSERT_EQ(WriteLine(file, "new"), 0);
    std::filesystem::remove("SMITH.APL");
    std::filesystem::create_directory("SMITH.APL");  // a directory cannot be replaced by a file
    EXPECT_EQ(CloseFile(file), StatusCannotReplace);
    EXPECT_EQ(CloseFile(file), StatusCannotReplace);
    EXPECT_EQ(WriteLine(file, "more"), StatusNotOpenForOutput) << "the output is complete";
    std::filesystem::remove("SMITH.APL");
    EXPECT_EQ(CloseFile(file), 0);
    EXPECT_EQ(dir.read("SMITH.APL"), "new\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"SMITH.APL"});
    EXPECT_EQ(CloseFile(file), StatusNotOpen);
}

TEST_F(FilesTest, FailedWriteBackIsReportedByTheClose) {
    TextFile file;
    AssignFile(file, "FULL.TXT");
    ASSERT_EQ(CreateForWriting(file), 0);
    EXPECT_EQ(WriteLine(file, "lost?"), 0);
    {
        const FullDisk full;
        EXPECT_EQ(CloseFile(file), 101);
        EXPECT_EQ(file.mode, FileMode::Output) << "kept open so that the close can be repeated";
        EXPECT_EQ(CloseFile(file), 101);
    }
    EXPECT_FALSE(std::filesystem::exists("FULL.TXT"));
    EXPECT_EQ(CloseFile(file), 0) << "with room again the repeated close writes the line";
    EXPECT_EQ(dir.read("FULL.TXT"), "lost?\r\n");
}

TEST_F(FilesTest, AFileLeftOpenByAnIgnoredCloseGivesItsDescriptorBack) {
    const auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    };
    const auto before = openDescriptors();
    {
        TextFile file;
        AssignFile(file, "FULL.TXT");
        ASSERT_EQ(CreateForWriting(file), 0);
        EXPECT_EQ(WriteLine(file, "lost"), 0);
        const FullDisk full;
        EXPECT_EQ(CloseFile(file), 101);
    }
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_TRUE(Entries().empty()) << "nor is the half-written file left";
}

TEST_F(FilesTest, FailedWriteOfAFullBufferIsReportedByTheWrite) {
    TextFile file;
    AssignFile(file, "FULL.TXT");
    ASSERT_EQ(CreateForWriting(file), 0);
    const FullDisk full;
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

TEST(StatusFromHostErrorTest, HostErrorsMapOntoTheStatusRanges) {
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
        EXPECT_EQ(StatusFromHostError(c.error, c.op), c.status) << "errno " << c.error;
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
