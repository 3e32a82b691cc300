// Text that passes between the program and its host outside files: the command line's arguments and
// what goes to the console. The program keeps such text as the file layer keeps names: on POSIX the
// bytes as they are (the locale's encoding), on Windows UTF-8. Each platform's calls are in a file of
// their own (host_text_posix.cpp, host_text_win32.cpp).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix {

// The arguments main was given, with argc's count, as the program reads them; valid to the end of the
// run. POSIX: argv itself. Windows: the wide command line in UTF-8, since argv holds the ANSI code
// page's bytes, which are no UTF-8 and lose every character the code page lacks.
char** Utf8Arguments(int& argc, char** argv);

#ifdef _WIN32
// A Windows command line split as CommandLineToArgvW splits it (the program's own name first), each
// argument in UTF-8; empty when it cannot be split.
std::vector<std::string> SplitCommandLine(const wchar_t* commandLine);
#endif

// Writes all of the text to the stream; false when some of it could not be written (errno says why).
// On Windows a console takes it as UTF-16, through the console's own calls: the runtime would pass the
// bytes on to be read in the console's code page.
bool WriteText(std::FILE* stream, std::string_view text);

}  // namespace quorvix
