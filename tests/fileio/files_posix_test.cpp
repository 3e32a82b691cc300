// The file layer on POSIX hosts: what only they have (pipes, devices as files, modes, symbolic links,
// file-size limits, descriptors) and the errno table.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/files.h"
#include "files_fixture.h"

namespace quorvix::test {

uint32_t OwnProcessId() {
    return static_cast<uint32_t>(getpid());
}

uint32_t GoneProcessId() {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    EXPECT_GT(gone, 0);
    EXPECT_EQ(waitpid(gone, nullptr, 0), gone);
    return static_cast<uint32_t>(gone);
}

uint32_t LiveProcessId() {
    return static_cast<uint32_t>(getppid());
}

bool MakeSymbolicLink(const std::string& target, const std::string& name) {
    return symlink(target.c_str(), name.c_str()) == 0;
}

namespace {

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

// Windows holds no two names that differ in case only.
TEST_F(FilesTest, AnExactMatchWinsOverOneInAnotherCase) {
    dir.write("Data.txt", "mixed");
    dir.write("DATA.TXT", "upper");
    EXPECT_EQ(ReadNamed("Data.txt"), "mixed");
    EXPECT_EQ(ReadNamed("DATA.TXT"), "upper");
}

// On Windows: ADeviceNameIsRefusedAtOnce (a pipe cannot take a name in a folder there).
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

// On Windows: AFileHeldOpenWithoutSharingIsAccessDenied.
TEST_F(FilesTest, UnreadableFileIsAccessDenied) {
    dir.write("LOCKED.TXT", "x");
    ASSERT_EQ(chmod("LOCKED.TXT", 0), 0);
    const test::AsOrdinaryUser ordinaryUser;
    TextFile file;
    AssignFile(file, "LOCKED.TXT");
    EXPECT_EQ(OpenForReading(file), 5);
    EXPECT_EQ(CreateForWriting(file), 5);
}

// On Windows: the read-only rows of AReplacedFileKeepsItsAttributesAndAReadOnlyOneIsKept.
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

// On Windows: AReparsePointNamedLikeTheFileIsReplacedNeverFollowed and the hard-link test.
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

// With SIGXFSZ ignored, a file-size limit anywhere in the file makes the write fail as a full disk
// does, and the half-written new file goes with the file given up. Windows has no such limit.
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

// Windows has no file-size limit of a process to make a disk full with (nor has Wine).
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

// No disk full to fail the close with on Windows, and Wine counts no handles (GetProcessHandleCount).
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

// Windows has no file-size limit of a process to make a disk full with.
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

struct ErrnoCase {
    int error;
    FileOp op;
    uint16_t status;
};

// On Windows: WindowsErrorsAreTheDosCodes.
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

}  // namespace
}  // namespace quorvix::test
