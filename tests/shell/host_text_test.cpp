// What the program writes where no console takes it (a file, a pipe) goes as the bytes it holds, on
// every host: text that is no UTF-8 included, since a file keeps what the program gave.
#include "shell/host_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace quorvix {
namespace {

struct TextCase {
    const char* name;
    std::string text;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class WriteTextToAFile : public testing::TestWithParam<TextCase> {
   protected:
    test::ScratchDir dir;
};

TEST_P(WriteTextToAFile, KeepsTheBytes) {
    const TextCase& c = GetParam();
    std::FILE* stream = std::fopen("out.txt", "wb");
    ASSERT_NE(stream, nullptr);
    ASSERT_GE(std::fputs("before ", stream), 0);
    EXPECT_TRUE(WriteText(stream, c.text));
    ASSERT_EQ(std::fclose(stream), 0);
    std::ifstream in("out.txt", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "before " + c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteTextToAFile,
    testing::Values(TextCase{"ASCII", "quorvix 2.0.0\n"},
                    TextCase{"UTF-8", "quorvix: cannot read D\xC3\xA9sir\xC3\xA9\\DOOR32.SYS\n"},
                    TextCase{"Bytes that are no UTF-8", "quorvix: \xE9\xFF\n"},
                    TextCase{"A zero byte", std::string("a\0b", 3)}, TextCase{"Nothing", ""}),
    [](const testing::TestParamInfo<TextCase>& info) { return test::CaseName(info.param.name); });

}  // namespace
}  // namespace quorvix
