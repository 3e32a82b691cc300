#include "shell/usage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/version.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

InformationRequest Requested(std::vector<std::string> args) {
    args.insert(args.begin(), "quorvix");
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    return RequestedInformation(static_cast<int>(argv.size()), argv.data());
}

TEST(UsageTest, OnlyTheWholeFirstArgumentAsksForHelpOrTheVersion) {
    const std::pair<std::vector<std::string>, InformationRequest> cases[] = {
        {{}, InformationRequest::None},
        {{"--help"}, InformationRequest::Help},
        {{"--version"}, InformationRequest::Version},
        {{"--help", "NOSNOW"}, InformationRequest::Help},
        {{"NOSNOW", "--help"}, InformationRequest::None},
        {{"--HELP"}, InformationRequest::None},
        {{"-h"}, InformationRequest::None},
        {{"--help=1"}, InformationRequest::None},
        {{"--versions"}, InformationRequest::None},
        {{""}, InformationRequest::None},
    };
    for (const auto& [args, request] : cases) {
        EXPECT_EQ(Requested(args), request) << (args.empty() ? "no argument" : args[0]);
    }
}

TEST(UsageTest, TheVersionIsTheProjectsAndTheUsageNamesTheSwitchFilesAndKeys) {
    EXPECT_EQ(InformationText(InformationRequest::Version), "quorvix " + std::string(QuorvixVersion) + "\n");
    EXPECT_FALSE(QuorvixVersion.empty());
    const std::string usage = InformationText(InformationRequest::Help);
    EXPECT_TRUE(usage.starts_with("Usage: quorvix [NOSNOW]\n"));
    for (const char* part : {"NOSNOW", "--help", "--version", "QUORVIX.CNF", "QUORVIX.BBS", "QUORLIST.nnn",
                             "LASTNAME.APL", "\"Keys\" of the README", "quorvix(1)"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    }
    EXPECT_EQ(InformationText(InformationRequest::None), "");
}

std::string Contents(std::FILE* file) {
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    return text;
}

TEST(UsageTest, TheAnswerGoesToItsStreamOrReportsThatItCouldNot) {
    std::FILE* out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(AnswerInformationRequest(InformationRequest::Version, out, errors), 0);
    EXPECT_EQ(Contents(out), InformationText(InformationRequest::Version));
    EXPECT_EQ(Contents(errors), "");
    std::fclose(out);

    std::FILE* full = std::fopen("/dev/full", "w");
    if (full != nullptr) {
        EXPECT_EQ(AnswerInformationRequest(InformationRequest::Help, full, errors), 1);
        EXPECT_TRUE(Contents(errors).starts_with("quorvix: cannot write to standard output: "));
        std::fclose(full);
    }
    std::fclose(errors);
}

}  // namespace
}  // namespace quorvix
