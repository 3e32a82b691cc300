// screenc: compiles the screen sources into the program's constant screen data.
//   screenc --output catalogue_data.cpp source.screen...
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "screenc/screen_source.h"

namespace {

using quorvix::ScreenSource;

void WriteBytes(std::ostream& out, const std::vector<uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out << (i % 16 == 0 ? "\n    " : " ");
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X,", bytes[i]);
        out << hex;
    }
    out << "\n";
}

std::vector<uint8_t> RawBytes(const ScreenSource& source) {
    std::vector<uint8_t> bytes;
    for (auto cell : source.cells) bytes.insert(bytes.end(), {cell.character, cell.attribute});
    return bytes;
}

// The opening screen is drawn through text output, where these characters would act, not show.
bool CheckOpeningScreen(const ScreenSource& source, std::string& error) {
    if (source.name != "OpeningScreenCells" || source.width != 78 || source.height != 23) {
        error = "the one raw image is OpeningScreenCells, 78 x 23";
        return false;
    }
    for (auto cell : source.cells) {
        if (cell.character == 0x07 || cell.character == 0x08 || cell.character == 0x0A || cell.character == 0x0D) {
            error = "OpeningScreenCells holds a character that text output acts on";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--output" && i + 1 < argc) {
            output = argv[++i];
        } else {
            inputs.push_back(arg);
        }
    }
    if (output.empty() || inputs.empty()) {
        std::cerr << "usage: screenc --output file.cpp source.screen...\n";
        return 2;
    }
    std::vector<ScreenSource> sources;
    for (const auto& path : inputs) {
        ScreenSource source;
        std::string error;
        if (!quorvix::LoadScreenSource(path, source, error)) {
            std::cerr << "screenc: " << error << "\n";
            return 1;
        }
        if (source.raw && !CheckOpeningScreen(source, error)) {
            std::cerr << "screenc: " << path << ": " << error << "\n";
            return 1;
        }
        sources.push_back(std::move(source));
    }
    std::stable_sort(sources.begin(), sources.end(),
                     [](const ScreenSource& a, const ScreenSource& b) { return a.raw > b.raw; });

    std::ofstream out(output, std::ios::binary);
    out << "// Compiled by screenc from the screen sources; do not edit.\n"
        << "#include \"screens/catalogue.h\"\n\nnamespace quorvix {\n\n";
    for (const auto& source : sources) {
        if (source.raw) {
            out << "const std::array<uint8_t, " << source.cells.size() * 2 << "> " << source.name << " = {";
            WriteBytes(out, RawBytes(source));
            out << "};\n\n";
            continue;
        }
        const auto bytes = quorvix::CrunchCells(source);
        if (bytes.size() > 65535) {
            std::cerr << "screenc: " << source.name << " is longer than 65,535 bytes\n";
            return 1;
        }
        out << "static const uint8_t " << source.name << "Data[] = {";
        WriteBytes(out, bytes);
        out << "};\nconst CrunchedImage " << source.name << "{" << source.name << "Data, " << bytes.size()
            << "};\n\n";
    }
    out << "static const ScreenEntry entries[] = {\n";
    for (const auto& source : sources) {
        out << "    {\"" << source.name << "\", " << (source.raw ? "nullptr" : "&" + source.name) << ", "
            << source.column << ", " << source.row << ", " << source.width << ", " << source.height << "},\n";
    }
    out << "};\nconst std::span<const ScreenEntry> ScreenCatalogue(entries);\n\n}  // namespace quorvix\n";
    out.close();
    if (!out) {
        std::cerr << "screenc: cannot write " << output << "\n";
        std::remove(output.c_str());
        return 1;
    }
    return 0;
}
