// The two requests a user can make without a terminal: --help and --version.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quorvix {

enum class InformationRequest : uint8_t { None, Help, Version };

// --help or --version as the first argument, exactly; any other first argument asks for nothing here.
InformationRequest RequestedInformation(int argc, char** argv);

// The text the request prints: a short usage, or the version.
std::string InformationText(InformationRequest request);

// Prints the request's text; the exit code is 0, or 1 (with a line on standard error) when it could not
// be written completely.
int AnswerInformationRequest(InformationRequest request, std::FILE* out, std::FILE* errors);

}  // namespace quorvix
