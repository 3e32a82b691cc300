// Feeds arbitrary bytes to the drop file reader as each kind of drop file (the first byte chooses the
// name, the rest is the text) and to the BBSDEV.DRP reader. A parse that succeeds must give values a
// door can use; one that fails must give one line of error text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/drop_file.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

bool Printable(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return text.empty() || (text.front() != ' ' && text.back() != ' ');
}

void CheckDropFile(const quorvix::DropFile& drop) {
    Check(drop.kind <= quorvix::DropFileKind::DorInfo);
    Check(drop.commType <= quorvix::CommType::Telnet);
    Check(drop.emulation <= quorvix::Emulation::Ansi);
    Check((drop.commHandle >= 0 || drop.commHandle == quorvix::NoHandle) && drop.timeLeftSeconds >= 0);
    Check(Printable(drop.realName) && Printable(drop.firstName) && Printable(drop.lastName));
    Check(drop.realName.size() >= drop.firstName.size() + drop.lastName.size());
    Check(drop.columns == quorvix::StandardColumns && drop.rows == quorvix::StandardRows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const char* const Names[] = {"DOOR32.SYS", "/bbs/node1/door.sys", "DORINFO4.DEF", "drop.txt"};
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* name = Names[data[0] % 4];
    quorvix::DropFile drop;
    std::string error;
    if (quorvix::ParseDropFile(name, text, drop, error)) {
        CheckDropFile(drop);
    } else {
        Check(!error.empty() && error.find('\n') == std::string::npos &&
              error.find('\r') == std::string::npos);
        Check(error.rfind(name, 0) == 0);
    }
    int columns = 0;
    int rows = 0;
    if (quorvix::ParseDeviceFile(text, columns, rows))
        Check(columns >= 1 && columns <= 999 && rows >= 1 && rows <= 999);
    return 0;
}
