/*
 * These tests run the file layer against real files in a scratch folder and hold what is the same
 * on each platform. A TextFile gets its name from AssignFile, is opened by OpenForReading or
 * CreateForWriting, is read or written, and ends with CloseFile. The calls answer with a status
 * number, 0 for success, and the file's mode decides which of them are allowed. Output collects in
 * a separate new file that takes the real name only at the close, so several tests look at the
 * folder before, between and after closes. Injected faults are shared by the whole process, which
 * is why the fixture clears them after each test.
 */
#include "fileio/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files_fixture.h"

namespace quorvix::test {
namespace {

// On a host that tells letter cases apart, neither assigned spelling exists in the folder, so
// handing the name straight to the system would fail; the layer has to look for the entry that
// matches.
TEST_F(FilesTest, NamesMatchWithoutRegardToCase) {
    dir.write("quorvix.cnf", "conferences");
    EXPECT_EQ(ReadNamed("QUORVIX.CNF"), "conferences");
    EXPECT_EQ(ReadNamed("Quorvix.Cnf"), "conferences");
}

// A failed open leaves the mode at Closed, so there is nothing for the caller to close.
TEST_F(FilesTest, MissingFileIsFileNotFound) {
    TextFile file;
    AssignFile(file, "QUORVIX.BBS");
    EXPECT_EQ(OpenForReading(file), 2);
    EXPECT_EQ(file.mode, FileMode::Closed);
}

TEST_F(FilesTest, CreateReplacesTheEntryThatMatchesWithoutRegardToCase) {
    // The old text is 28 bytes and the new one 5 with its line end, so a tail left by overwriting
    // in place would show in the comparison.
    dir.write("smith.apl", "old contents that are longer");
    TextFile file;
    AssignFile(file, "SMITH.APL");
    ASSERT_EQ(CreateForWriting(file), 0);
    ASSERT_EQ(WriteLine(file, "new"), 0);
    ASSERT_EQ(CloseFile(file), 0);
    EXPECT_EQ(dir.read("smith.apl"), "new\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"smith.apl"}) << "the old entry's spelling stays";
}

// The empty line in the middle must still give its own CR LF, hence two line ends in a row after
// "one".
TEST_F(FilesTest, WriteLineEndsEveryLineWithCrLf) {
    TextFile file;
    AssignFile(file, "OUT.TXT");
    ASSERT_EQ(CreateForWriting(file), 0);
    for (std::string_view line : {"one", "", "three"}) ASSERT_EQ(WriteLine(file, line), 0);
    ASSERT_EQ(CloseFile(file), 0);
    EXPECT_EQ(dir.read("OUT.TXT"), "one\r\n\r\nthree\r\n");
}

// The lines are 8 to 12 bytes long with their ends, so breaks between chunks fall at varying
// places in a line. A byte lost or doubled there shifts everything after it.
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
    // Guards the test itself: the 20000 lines come to 228890 bytes against 196608 here. With fewer
    // or shorter lines the round trip could stop crossing chunks without anyone noticing.
    ASSERT_GT(expected.size(), 3u * 64 * 1024);
    EXPECT_EQ(dir.read("BIG.TXT"), expected);
    EXPECT_EQ(ReadNamed("BIG.TXT"), expected);
}

// The end of the text is no error: the read succeeds and delivers 26. A caller therefore has to
// ask AtEndOfFile before a read, as ReadAll does, and cannot wait for a status to stop it.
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
    // Reading past the end may be repeated and changes nothing.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ReadChar(file, character), 0);
        EXPECT_EQ(character, 26);
        EXPECT_TRUE(AtEndOfFile(file));
    }
    EXPECT_EQ(CloseFile(file), 0);
}

TEST_F(FilesTest, StoredCtrlZEndsTheText) {
    // The literal is in two pieces because a hex escape takes in all hex digits that follow:
    // written together, the B would become part of the escape.
    dir.write("Z.TXT", std::string("A\x1A"
                                   "B",
                                   3));
    TextFile file;
    AssignFile(file, "Z.TXT");
    ASSERT_EQ(OpenForReading(file), 0);
    // ReadAll stops on AtEndOfFile alone, so that call has to recognise the stored 26 before it is
    // read. The B behind it is never delivered.
    EXPECT_EQ(ReadAll(file), "A");
    uint8_t character = 0;
    EXPECT_EQ(ReadChar(file, character), 0);
    EXPECT_EQ(character, 26);
    EXPECT_TRUE(AtEndOfFile(file));
    CloseFile(file);

    // An empty file is at its end before the first read. The same TextFile serves again once it is
    // closed and assigned a new name.
    dir.write("EMPTY.TXT", "");
    AssignFile(file, "EMPTY.TXT");
    ASSERT_EQ(OpenForReading(file), 0);
    EXPECT_TRUE(AtEndOfFile(file));
    CloseFile(file);
}

// Each misuse has its own status: 102 for opening without a name, 103 for closing what is not
// open, 104 for reading and 105 for writing in the wrong mode.
TEST_F(FilesTest, OperationsOnFilesInTheWrongModeFail) {
    TextFile file;
    uint8_t character = 0;
    EXPECT_EQ(OpenForReading(file), 102) << "never assigned";
    AssignFile(file, "NOTHERE.TXT");
    EXPECT_EQ(ReadChar(file, character), 104);
    // Even a refused read sets the character to 26, so a caller that overlooks the status does not
    // go on with an old value.
    EXPECT_EQ(character, 26);
    // A file that is not open for reading does not count as at its end. A loop that runs until
    // AtEndOfFile must therefore start from a successful open.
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
    // The backslash form is refused on POSIX too, where a backslash is an ordinary character in a
    // name. "A\0B" needs its length given, or the string would end at the zero byte and be the
    // harmless name "A".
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
    // Leaves "sub" again before the fixture ends, since Windows does not remove a folder that is a
    // process's current directory.
    std::filesystem::current_path(dir.path());
}

TEST_F(FilesTest, DirectoryInTheFilesPlaceIsAccessDenied) {
    std::filesystem::create_directory(dir.path() / "quorvix.cnf");
    TextFile file;
    AssignFile(file, "QUORVIX.CNF");
    EXPECT_EQ(OpenForReading(file), 5);
    // POSIX lets a directory be opened for reading, so success of the system call is not enough to
    // go by; after the refusal no handle may be kept.
    EXPECT_EQ(file.handle, -1);
    EXPECT_EQ(CreateForWriting(file), 5);
}

TEST_F(FilesTest, TheRealNameHoldsTheOldFileOrNothingUntilTheClose) {
    dir.write("SMITH.APL", "old answers\r\n");
    {
        TextFile file;
        AssignFile(file, "SMITH.APL");
        ASSERT_EQ(CreateForWriting(file), 0);
        // 5000 lines of 42 bytes with their ends make 210000 bytes, enough that output has reached
        // the disk while the old file still stands under the real name.
        for (int line = 0; line < 5000; ++line) ASSERT_EQ(WriteLine(file, std::string(40, 'n')), 0);
        EXPECT_EQ(dir.read("SMITH.APL"), "old answers\r\n") << "written out, not yet in place";
    }  // the run ends without the close: the half-written file goes
    EXPECT_EQ(dir.read("SMITH.APL"), "old answers\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"SMITH.APL"});
    {
        // The same without an old file: the abandoned output must not appear as JONES.APL, nor
        // under a name of the layer's own.
        TextFile file;
        AssignFile(file, "JONES.APL");
        ASSERT_EQ(CreateForWriting(file), 0);
        ASSERT_EQ(WriteLine(file, "x"), 0);
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"SMITH.APL"});
}

// The child process leaves with the file still open and its destructor not run, so the removal has
// to hang on the exit itself. Code 1 marks a create or write that failed; without it the test
// could pass though no new file was ever made.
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

// A whole file read at once (an archive, a difference) takes the memory it needs, not twice it; past
// the limit it fails and keeps nothing.
TEST_F(FilesTest, AWholeFileTakesNoMoreMemoryThanItsBytes) {
    // Each byte is 26, which would end a text at once; reading the whole file must take them as
    // plain data.
    const std::string bytes(600000, '\x1a');
    dir.write("BIG.BIN", bytes);
    // The limit is inclusive: 600000 bytes pass a limit of 600000 and fail one of 599999. The
    // limit of 1048576 shows that the memory follows the file's size and not the limit.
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
        // Capacity is checked as well as size, because a vector that grows step by step usually
        // ends with more room than it needs.
        EXPECT_LE(read.capacity(), bytes.size());
        EXPECT_EQ(CloseFile(file), 0);
    }
}

// A process ended by SIGKILL while it wrote leaves its new file behind; the next write in the folder
// removes it, and only it: never a file of a process still alive, a name not exactly ours, or a link or
// a directory of our name.
TEST_F(FilesTest, TheNextWriteSweepsTheNewFilesOfProcessesThatAreGone) {
    const std::string dead = std::to_string(GoneProcessId());
    const std::string alive = std::to_string(LiveProcessId());
    const std::string self = std::to_string(OwnProcessId());
    // These two mark the ends of the accepted counter, 0 and 99, written without leading zeros.
    const std::vector<std::string> swept = {".quorvix-" + dead + "-0.new", ".quorvix-" + dead + "-99.new"};
    // Each name misses the pattern in one respect: a process that lives, this process itself, a
    // leading zero in either number, a counter of 100, text after ".new", a counter that is no
    // number or is absent, no leading dot, a doubled dash.
    std::vector<std::string> kept = {".quorvix-" + alive + "-0.new",
                                     ".quorvix-" + self + "-7.new",
                                     ".quorvix-0" + dead + "-0.new",
                                     ".quorvix-" + dead + "-00.new",
                                     ".quorvix-" + dead + "-100.new",
                                     ".quorvix-" + dead + "-0.new.old",
                                     ".quorvix-" + dead + "-x.new",
                                     ".quorvix-" + dead + ".new",
                                     "quorvix-" + dead + "-0.new",
                                     ".quorvix--" + dead + "-0.new",
                                     "OTHER.TXT"};
    // Where case does not distinguish names, these would be the very files listed in swept, and
    // the two lists would contradict each other.
    if (NamesMayDifferInCaseOnly)
        kept.insert(kept.end(), {".Quorvix-" + dead + "-0.new", ".quorvix-" + dead + "-0.NEW"});
    for (const std::string& name : swept) dir.write(name, "half");
    for (const std::string& name : kept) dir.write(name, "keep");
    // Both names would be swept if they belonged to regular files; only the kind of entry protects
    // them.
    const std::string link = ".quorvix-" + dead + "-1.new";
    const std::string folder = ".quorvix-" + dead + "-2.new";
    if (MakeSymbolicLink("OTHER.TXT", link)) kept.push_back(link);
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    kept.push_back(folder);

    TextFile file;
    AssignFile(file, "SMITH.APL");
    ASSERT_EQ(CreateForWriting(file), 0);
    ASSERT_EQ(WriteLine(file, "new"), 0);
    ASSERT_EQ(CloseFile(file), 0);
    kept.push_back("SMITH.APL");
    // Entries returns its names sorted, so the expected list must be sorted the same way before
    // the two are compared.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Entries(), kept);
    // The link pointed here, so this also shows that the sweep did not reach through it.
    EXPECT_EQ(dir.read("OTHER.TXT"), "keep");
}

// Two board callers of one name write in one folder: the second file never replaces the first, and
// takes the next name it is given.
TEST_F(FilesTest, AFileThatKeepsExistingEntriesTakesOnlyAFreeName) {
    dir.write("smith.apl", "first caller");
    TextFile file;
    AssignFile(file, "SMITH.APL");
    // The taken name does not stop CreateForWriting; the clash is reported by the close, when the
    // file would take its place. It is found without regard to case, as "smith.apl" against
    // "SMITH.APL" shows.
    file.keepsExisting = true;
    ASSERT_EQ(CreateForWriting(file), 0);
    ASSERT_EQ(WriteLine(file, "second caller"), 0);
    EXPECT_EQ(CloseFile(file), StatusFileExists);
    EXPECT_EQ(dir.read("smith.apl"), "first caller");
    // The refused close keeps the finished output, and hostName is the name the next close puts it
    // under. Changing it is enough; nothing is written again.
    file.hostName = "SMITH1.APL";
    EXPECT_EQ(CloseFile(file), 0);
    EXPECT_EQ(dir.read("SMITH1.APL"), "second caller\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"SMITH1.APL", "smith.apl"}))
        << "no file of our own is left";
}

TEST_F(FilesTest, AFailedReplaceHasItsOwnStatusAndTheCloseGoesOnFromThere) {
    dir.write("SMITH.APL", "old");
    TextFile file;
    AssignFile(file, "SMITH.APL");
    ASSERT_EQ(CreateForWriting(file), 0);
    ASSERT_EQ(WriteLine(file, "new"), 0);
    // The directory must come after the create, because CreateForWriting itself refuses a name
    // that a directory holds, with status 5.
    std::filesystem::remove("SMITH.APL");
    std::filesystem::create_directory("SMITH.APL");  // a directory cannot be replaced by a file
    EXPECT_EQ(CloseFile(file), StatusCannotReplace);
    EXPECT_EQ(CloseFile(file), StatusCannotReplace);
    // A close that fails while writing out leaves the mode at Output, but one that fails at the
    // replace has finished the contents. More lines are refused from then on, and only the close
    // may be repeated.
    EXPECT_EQ(WriteLine(file, "more"), StatusNotOpenForOutput) << "the output is complete";
    std::filesystem::remove("SMITH.APL");
    EXPECT_EQ(CloseFile(file), 0);
    EXPECT_EQ(dir.read("SMITH.APL"), "new\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"SMITH.APL"});
    EXPECT_EQ(CloseFile(file), StatusNotOpen);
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
    // The order is by byte value: capitals come before small letters, and a name comes before a
    // longer one that begins with it.
    EXPECT_EQ(found, (std::vector<std::string>{"QUORLIST.BAK", "quorlist", "quorlist.012", "quorlist.dir"}));
    // The loop has already used up the first 18, so this asks again after the end and must get the
    // same answer.
    EXPECT_EQ(FindNext(state, name), 18);

    // A new FindFirst starts the used state afresh. Plain files are delivered even when no
    // attribute bit is set.
    ASSERT_EQ(FindFirst("QUORLIST.*", 0x00, state, name), 0);
    found = {name};
    while (FindNext(state, name) == 0) found.push_back(name);
    EXPECT_EQ(found, (std::vector<std::string>{"QUORLIST.BAK", "quorlist", "quorlist.012"}))
        << "directories need their bit";
}

// No match is 2 from the first call but 18 from the next one, so callers have to tell the two
// apart. A pattern with a path gets the same 3 as a file name with one.
TEST_F(FilesTest, FindWithoutAMatchOrWithAPathFails) {
    FindState state;
    std::string name;
    EXPECT_EQ(FindFirst("QUORLIST.*", 0x3F, state, name), 2);
    EXPECT_EQ(FindNext(state, name), 18);
    EXPECT_EQ(FindFirst("../*", 0x3F, state, name), 3);
}

TEST_F(FilesTest, InjectedReadFaultDeliversCtrlZAndLosesNothing) {
    dir.write("A.TXT", "ABC");
    TextFile file;
    AssignFile(file, "A.TXT");
    ASSERT_EQ(OpenForReading(file), 0);
    // The fault counts read calls from here on: the first delivers A, the second fails with 161,
    // the third goes on.
    InjectFileFault(FileOp::Read, 2, 161);
    uint8_t character = 0;
    EXPECT_EQ(ReadChar(file, character), 0);
    EXPECT_EQ(character, 'A');
    EXPECT_EQ(ReadChar(file, character), 161);
    EXPECT_EQ(character, 26);
    // The failed read did not use up the B. Its 26 did not mean the end either; only the status
    // tells the two cases apart.
    EXPECT_EQ(ReadAll(file), "BC");
    CloseFile(file);
}

// Reads straight into the caller's memory deliver the bytes as stored, Ctrl-Z included, and first what
// a read of one character left waiting; from a file and from memory alike.
TEST_F(FilesTest, ReadsIntoMemoryDeliverTheBytesAsStored) {
    std::string bytes(200000, 'x');
    // Every 997th byte gets a value that depends on its place, such as 244 at 997, so that a block
    // delivered twice or out of order does not pass among the equal x's.
    for (std::size_t i = 0; i < bytes.size(); i += 997) bytes[i] = static_cast<char>(i % 251);
    bytes[150000] = '\x1a';
    dir.write("BIG.BIN", bytes);
    for (const bool fromMemory : {false, true}) {
        SCOPED_TRACE(fromMemory ? "from memory" : "from the file");
        TextFile file;
        AssignFile(file, "BIG.BIN");
        if (fromMemory) {
            OpenFromMemory(file, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        } else {
            ASSERT_EQ(OpenForReading(file), 0);
        }
        uint8_t character = 0;
        // This read may bring in far more than one byte. ReadInto must hand over what is still
        // waiting before it fetches more, or the comparison would show a gap.
        ASSERT_EQ(ReadChar(file, character), 0);
        std::string read(1, static_cast<char>(character));
        InjectFileFault(FileOp::Read, 2, 161);
        for (int reads = 0;; ++reads) {
            // Ends the test if ReadInto never reports the end, in place of looping for ever.
            ASSERT_LT(reads, 1000);
            std::vector<uint8_t> room(70000, '?');
            // Starts at 1 so that a count of 0 can only have been set by ReadInto.
            std::size_t count = 1;
            const uint16_t status = ReadInto(file, room.data(), room.size(), count);
            if (status != 0) {
                EXPECT_EQ(status, 161);
                EXPECT_EQ(count, 0u) << "a failed read delivers nothing";
                continue;
            }
            ASSERT_LE(count, room.size());
            // Success with a count of 0 is the end here. There is no 26 to mark it, since that
            // value is ordinary data in these reads.
            if (count == 0) break;
            read.append(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(count));
        }
        // Compared inside EXPECT_TRUE so that a mismatch prints the length and not 200000 bytes of
        // data.
        EXPECT_TRUE(read == bytes) << read.size() << " bytes read";
        std::size_t count = 1;
        EXPECT_EQ(ReadInto(file, &character, 1, count), 0);
        EXPECT_EQ(count, 0u) << "the end stays the end";
        EXPECT_EQ(CloseFile(file), 0);
        EXPECT_EQ(ReadInto(file, &character, 1, count), 104);
        EXPECT_EQ(count, 0u);
    }
}

// A fault belongs to one kind of operation, fires at the given call and is then spent, so the same
// call repeated straight away must succeed as if nothing had happened.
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
    // The line is there once: the write that failed left nothing of its text behind.
    EXPECT_EQ(dir.read("OUT.TXT"), "once\r\n");

    FindState state;
    std::string name;
    ASSERT_EQ(FindFirst("QUORLIST.*", 0x3F, state, name), 0);
    InjectFileFault(FileOp::Find, 1, 6);
    EXPECT_EQ(FindNext(state, name), 6);
    // The failed step did not skip an entry: FindFirst gave "QUORLIST.001", and the repeated
    // FindNext still delivers the second.
    EXPECT_EQ(FindNext(state, name), 0);
    EXPECT_EQ(name, "QUORLIST.002");

    // A fault that has not fired yet is dropped by ClearFileFaults. The fixture's TearDown relies
    // on this to keep a leftover fault out of the next test.
    InjectFileFault(FileOp::Open, 1, 5);
    ClearFileFaults();
    AssignFile(file, "A.TXT");
    EXPECT_EQ(OpenForReading(file), 0);
    CloseFile(file);
}

}  // namespace
}  // namespace quorvix::test
