// The application file's name from the last name to the host's folder and back through the file layer,
// on every host: POSIX names it in the locale's encoding (here UTF-8), Windows in UTF-8 whatever the
// locale, which its file layer stores as UTF-16.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "application/application_form.h"
#include "application/in_locale.h"
#include "application/wizard.h"
#include "fileio/files.h"
#include "fileio/host_files.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::InLocale;
using test::Keys;
using test::LastShot;
using test::TextAt;

// Y on the introduction, PgDn through the three pages, Y in the confirmation box, and the key that
// leaves the submission screen.
const std::vector<KeyEvent> GenerateAndLeave = {'Y', KeyPgDn, KeyPgDn, KeyPgDn, 'Y', 'k'};

std::vector<std::string> Utf8Entries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The file's fourth line, the last name, read back through the file layer under its host name.
std::string LastNameInFile(const std::string& hostName) {
    TextFile file;
    AssignFile(file, hostName);
    EXPECT_EQ(OpenForReading(file), 0) << hostName;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(ReadWholeFile(file, 4096, bytes), 0);
    EXPECT_EQ(CloseFile(file), 0);
    const std::string text(bytes.begin(), bytes.end());
    std::size_t start = 0;
    for (int index = 0; index < 3 && start != std::string::npos; ++index) {
        start = text.find("\r\n", start);
        if (start != std::string::npos) start += 2;
    }
    if (start == std::string::npos) return {};
    return text.substr(start, text.find("\r\n", start) - start);
}

struct Locale {
    const char* label;
    const char* name;
};

void PrintTo(const Locale& locale, std::ostream* out) {
    *out << locale.label;
}

#ifdef _WIN32
// Neither the C locale (Latin-1 bytes in MinGW's runtime) nor the user's (an ANSI code page) may decide
// the name's bytes.
const Locale Locales[] = {{"C", "C"}, {"user", ""}};
#else
const Locale Locales[] = {{"UTF8", "C.UTF-8"}};
#endif

struct RoundTripCase {
    const char* name;
    const char* lastName;          // in CP437, as typed
    const char* shown;             // on the closing screen, in CP437
    const char* hostName;          // in UTF-8
    const char* numberedHostName;  // a board caller's second file
};

void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << c.name;
}

const RoundTripCase RoundTripCases[] = {
    {"Accented letters", "D\x82sir\x82", "D\x82SIR\x82.APL", "D\xC3\xA9SIR\xC3\xA9.APL",
     "D\xC3\xA9SIR\xC3\xA9"
     "1.APL"},
    {"Sharp s", "Gro\xE1mann", "GRO\xE1MANN.APL", "GRO\xC3\x9FMANN.APL", "GRO\xC3\x9FMAN1.APL"},
    {"Capital and small tilde", "\xA5u\xA4oz", "\xA5U\xA4OZ.APL", "\xC3\x91U\xC3\xB1OZ.APL",
     "\xC3\x91U\xC3\xB1OZ1.APL"},
    {"A glyph beyond Latin-1", "a\xCDz", "A\xCDZ.APL", "A\xE2\x95\x90Z.APL", "A\xE2\x95\x90Z1.APL"},
    {"Eight characters of two bytes each", "\x82\x9C\x82\x9C\x82\x9C\x82\x9C\x82",
     "\x82\x9C\x82\x9C\x82\x9C\x82\x9C.APL",
     "\xC3\xA9\xC2\xA3\xC3\xA9\xC2\xA3\xC3\xA9\xC2\xA3\xC3\xA9\xC2\xA3.APL",
     "\xC3\xA9\xC2\xA3\xC3\xA9\xC2\xA3\xC3\xA9\xC2\xA3\xC3\xA9"
     "1.APL"},
    {"ASCII alone", "Quayle", "QUAYLE.APL", "QUAYLE.APL", "QUAYLE1.APL"},
};

class HostNameRoundTrip : public testing::TestWithParam<std::tuple<RoundTripCase, Locale>> {
   protected:
    void SetUp() override {
        ClearApplication();
        ClearFileFaults();
    }
    void TearDown() override { SetBoardCaller(false); }

    test::ScratchDir dir;
};

TEST_P(HostNameRoundTrip, NamesTheFileThatIsThere) {
    const auto& [c, locale] = GetParam();
    applicationForm.lastName = c.lastName;
    {
        const InLocale inLocale(locale.name);
        ASSERT_TRUE(test::RunScripted(GenerateAndLeave, RunApplicationWizard).returned);
    }
    ASSERT_EQ(Utf8Entries(), std::vector<std::string>{c.hostName});
    const std::string shown = std::string(c.shown) + ".";
    EXPECT_EQ(TextAt(LastShot().screen, 5, 3, static_cast<int>(shown.size())), shown);
    EXPECT_EQ(LastNameInFile(c.hostName), c.lastName);
}

// A board caller's file whose name is taken goes under the numbered name, made the same way.
TEST_P(HostNameRoundTrip, NumberedNameOfABoardCaller) {
    const auto& [c, locale] = GetParam();
    applicationForm.lastName = c.lastName;
    SetBoardCaller(true);
    {
        const InLocale inLocale(locale.name);
        for (int run = 0; run < 2; ++run) {
            ASSERT_TRUE(test::RunScripted(GenerateAndLeave, RunApplicationWizard).returned) << run;
        }
        const LimitedText<12> numbered = NumberedApplicationFileName(1);
        const std::string shown = numbered.str() + ".";
        EXPECT_EQ(TextAt(LastShot().screen, 5, 3, static_cast<int>(shown.size())), shown);
    }
    std::vector<std::string> expected = {c.hostName, c.numberedHostName};
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(Utf8Entries(), expected);
    for (const std::string& name : expected) EXPECT_EQ(LastNameInFile(name), c.lastName) << name;
}

INSTANTIATE_TEST_SUITE_P(Table, HostNameRoundTrip,
                         testing::Combine(testing::ValuesIn(RoundTripCases), testing::ValuesIn(Locales)),
                         [](const testing::TestParamInfo<std::tuple<RoundTripCase, Locale>>& info) {
                             return test::CaseName(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).label;
                         });

struct CharacterCase {
    char32_t character;
    const char* bytes;  // nullptr: the encoding lacks it
};

// Characters beyond code page 437 too, and what is no character at all.
TEST(AppendNameCharacterTest, GivesUtf8InTheHostsNamingLocale) {
    const CharacterCase cases[] = {
        {U'A', "A"},
        {U'\u00E9', "\xC3\xA9"},
        {U'\u2550', "\xE2\x95\x90"},
        {U'\U0001F600', "\xF0\x9F\x98\x80"},
        {0xD800, nullptr},
    };
    for (const Locale& locale : Locales) {
        const InLocale inLocale(locale.name);
        for (const CharacterCase& c : cases) {
            std::string name = "x";
            const bool appended = host::AppendNameCharacter(c.character, name);
            EXPECT_EQ(appended, c.bytes != nullptr)
                << locale.label << " " << std::hex << static_cast<uint32_t>(c.character);
            EXPECT_EQ(name, "x" + std::string(c.bytes != nullptr ? c.bytes : ""))
                << locale.label << " " << std::hex << static_cast<uint32_t>(c.character);
        }
    }
}

}  // namespace
}  // namespace quorvix
