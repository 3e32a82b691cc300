#include "door/client_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvix {
namespace {

struct Taken {
    std::string keys;
    ClientAnswers answers;
};

// Every answer awaited, the chunks fed one read after another, then the await ended.
Taken Feed(const std::vector<std::string>& chunks, bool stop = true) {
    Taken taken;
    taken.answers.awaitingPosition = taken.answers.awaitingAttributes = taken.answers.awaitingBackarrow =
        true;
    for (const std::string& chunk : chunks) TakeAnswers(taken.answers, chunk, taken.keys);
    if (stop) StopAwaiting(taken.answers, taken.keys);
    return taken;
}

struct AnswerCase {
    const char* description;
    std::string bytes;
    std::string keys;
    int row;
    int column;
    ClientKind kind;
    int backarrow;
};

TEST(ClientAnswers, AnswersAreTakenOutAndKeysKeptInOrder) {
    const auto Vt = ClientKind::Vt, CTerm = ClientKind::CTerm, None = ClientKind::Unknown;
    const AnswerCase cases[] = {
        {"SyncTERM's answers", "\x1b[?67;1$y\x1b[24;80R\x1b[=67;84;101;114;109;1;332c", "", 24, 80, CTerm, 1},
        {"a VT-class terminal", "\x1b[25;80R\x1b[?62;22c", "", 25, 80, Vt, 0},
        {"an xterm", "\x1b[?67;2$y\x1b[50;132R\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", "", 50, 132, Vt, 2},
        {"CTerm without its revision", "\x1b[=67;84;101;114;109c", "", 0, 0, CTerm, 0},
        {"another client's = answer", "\x1b[=67;84;101;114;1090c", "", 0, 0, None, 0},
        {"keys before, between and after", "a\x1b[B\x1b[24;80Rb\r\x1b[?1;2cc", "a\x1b[Bb\rc", 24, 80, Vt, 0},
        {"a cursor key with xterm's modifier passes", "\x1b[1;2A", "\x1b[1;2A", 0, 0, None, 0},
        {"an answer's shape with something else inside", "\x1b[24;8xR\x1b[;80R", "\x1b[24;8xR\x1b[;80R", 0, 0,
         None, 0},
        {"a lone Esc", "\x1b", "\x1b", 0, 0, None, 0},
        {"Alt with a letter", "\x1bx", "\x1bx", 0, 0, None, 0},
        {"a sequence cut short by the next key", "\x1b[2\x1b[24;80R", "\x1b[2", 24, 80, None, 0},
        {"the report of another mode", "\x1b[?7;1$y", "\x1b[?7;1$y", 0, 0, None, 0},
        {"CP437 bytes and NUL", std::string("\x81\0\xff", 3), std::string("\x81\0\xff", 3), 0, 0, None, 0},
    };
    for (const AnswerCase& c : cases) {
        const Taken taken = Feed({c.bytes});
        EXPECT_EQ(taken.keys, c.keys) << c.description;
        EXPECT_EQ(taken.answers.row, c.row) << c.description;
        EXPECT_EQ(taken.answers.column, c.column) << c.description;
        EXPECT_EQ(taken.answers.kind, c.kind) << c.description;
        EXPECT_EQ(taken.answers.backarrowMode, c.backarrow) << c.description;
    }
}

TEST(ClientAnswers, OnlyAnAwaitedAnswerIsOne) {
    Taken taken;
    TakeAnswers(taken.answers, "\x1b[1;2R\x1b[?1;2c", taken.keys);
    EXPECT_EQ(taken.keys, "\x1b[1;2R\x1b[?1;2c") << "Shift-F3 of xterm while nothing is awaited";
    EXPECT_EQ(taken.answers.positionTold, 0u);

    taken = Feed({"\x1b[24;80R\x1b[25;80R"}, false);
    EXPECT_EQ(taken.keys, "\x1b[25;80R") << "the await ends with its answer";
    EXPECT_EQ(taken.answers.row, 24);
    EXPECT_EQ(taken.answers.positionTold, 1u);
}

TEST(ClientAnswers, EverySplitGivesWhatTheWholeGives) {
    const std::string stream = "x\x1b[A\x1b[?67;1$y\x1b\x1b[24;80Ry\x1b[=67;84;101;114;109;1;332cz\x1b[B";
    const Taken whole = Feed({stream});
    ASSERT_EQ(whole.keys, "x\x1b[A\x1byz\x1b[B");
    for (std::size_t cut = 1; cut < stream.size(); ++cut) {
        const Taken split = Feed({stream.substr(0, cut), stream.substr(cut)});
        EXPECT_EQ(split.keys, whole.keys) << "cut at " << cut;
        EXPECT_EQ(split.answers.row, 24) << "cut at " << cut;
        EXPECT_EQ(split.answers.kind, ClientKind::CTerm) << "cut at " << cut;
        EXPECT_EQ(split.answers.backarrowMode, 1) << "cut at " << cut;
    }
}

TEST(ClientAnswers, WhatWasHeldWhenTheAwaitEndsIsKeys) {
    const Taken taken = Feed({"a\x1b[24;8"});
    EXPECT_EQ(taken.keys, "a\x1b[24;8");
    EXPECT_TRUE(taken.answers.held.empty());
    EXPECT_EQ(taken.answers.positionTold, 0u);
}

}  // namespace
}  // namespace quorvix
