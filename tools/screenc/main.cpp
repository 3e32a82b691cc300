// screenc: compiles the screen sources into the program's constant screen data and the header that
// tells where each image stands.
//   screenc --output catalogue_data.cpp --places catalogue_places.h source.screen...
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
        if (cell.character == 0x07 || cell.character == 0x08 || cell.character == 0x0A ||
            cell.character == 0x0D) {
            error = "OpeningScreenCells holds a character that text output acts on";
            return false;
        }
    }
    return true;
}

// The stem of an image's place constants: its name without the word "Image" (MainMenuImage gives
// MainMenu, GeneralInfoImage1 GeneralInfo1) and the raw image's name without "Cells".
std::string PlaceStem(std::string name) {
    if (auto at = name.find("Image"); at != std::string::npos) name.erase(at, 5);
    if (name.size() > 5 && name.ends_with("Cells")) name.erase(name.size() - 5);
    return name;
}

void WritePlaces(std::ostream& out, const std::vector<ScreenSource>& sources) {
    out << "// Compiled by screenc from the screen sources; do not edit.\n"
        << "// Where each image stands: the column and row of its top-left cell, its size in cells, and the\n"
        << "// byte offset of its top-left cell in the screen buffer, from its source's at and size lines;\n"
        << "// and where each of its places stands on the screen, from its place lines.\n"
        << "#pragma once\n\n#include <cstdint>\n\nnamespace quorvix {\n";
    for (const auto& source : sources) {
        const std::string stem = PlaceStem(source.name);
        out << "\n// " << source.name << "\n"
            << "inline constexpr int " << stem << "Column = " << source.column << ";\n"
            << "inline constexpr int " << stem << "Row = " << source.row << ";\n"
            << "inline constexpr int " << stem << "Width = " << source.width << ";\n"
            << "inline constexpr int " << stem << "Height = " << source.height << ";\n"
            << "inline constexpr uint16_t " << stem << "Offset = " << quorvix::SourceDestination(source)
            << ";\n";
        for (const auto& place : source.places) {
            const std::string name = stem + place.name;
            out << "inline constexpr int " << name << "Column = " << source.column + place.column - 1 << ";\n"
                << "inline constexpr int " << name << "Row = " << source.row + place.row - 1 << ";\n"
                << "inline constexpr int " << name << "Width = " << place.width << ";\n"
                << "inline constexpr int " << name << "Height = " << place.height << ";\n";
        }
    }
    out << "\n}  // namespace quorvix\n";
}

// Writes one generated file; a file that cannot be written completely is removed, never left half done.
template <typename Write>
bool WriteFile(const std::string& path, Write write) {
    std::ofstream out(path, std::ios::binary);
    write(out);
    out.close();
    if (!out) {
        std::cerr << "screenc: cannot write " << path << "\n";
        std::remove(path.c_str());
        return false;
    }
    return true;
}

void WriteCatalogue(std::ostream& out, const std::vector<ScreenSource>& sources,
                    const std::vector<std::vector<uint8_t>>& images) {
    out << "// Compiled by screenc from the screen sources; do not edit.\n"
        << "#include \"screens/catalogue.h\"\n\nnamespace quorvix {\n\n";
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& source = sources[i];
        if (source.raw) {
            out << "const std::array<uint8_t, " << source.cells.size() * 2 << "> " << source.name << " = {";
            WriteBytes(out, RawBytes(source));
            out << "};\n\n";
            continue;
        }
        out << "static const uint8_t " << source.name << "Data[] = {";
        WriteBytes(out, images[i]);
        out << "};\nconst CrunchedImage " << source.name << "{" << source.name << "Data, " << images[i].size()
            << "};\n\n";
    }
    out << "static const ScreenEntry entries[] = {\n";
    for (const auto& source : sources) {
        out << "    {\"" << source.name << "\", " << (source.raw ? "nullptr" : "&" + source.name) << ", "
            << source.column << ", " << source.row << ", " << source.width << ", " << source.height << "},\n";
    }
    out << "};\nconst std::span<const ScreenEntry> ScreenCatalogue(entries);\n\n}  // namespace quorvix\n";
}

// Reads every source; images whose constants would clash are refused.
bool LoadSources(const std::vector<std::string>& inputs, std::vector<ScreenSource>& sources) {
    for (const auto& path : inputs) {
        ScreenSource source;
        std::string error;
        if (!quorvix::LoadScreenSource(path, source, error)) {
            std::cerr << "screenc: " << error << "\n";
            return false;
        }
        if (source.raw && !CheckOpeningScreen(source, error)) {
            std::cerr << "screenc: " << path << ": " << error << "\n";
            return false;
        }
        for (const auto& earlier : sources) {
            if (PlaceStem(earlier.name) == PlaceStem(source.name)) {
                std::cerr << "screenc: " << earlier.name << " and " << source.name
                          << " would share the place constants " << PlaceStem(source.name) << "...\n";
                return false;
            }
        }
        sources.push_back(std::move(source));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output, places;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--output" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "--places" && i + 1 < argc) {
            places = argv[++i];
        } else {
            inputs.push_back(arg);
        }
    }
    if (output.empty() || places.empty() || inputs.empty()) {
        std::cerr << "usage: screenc --output file.cpp --places file.h source.screen...\n";
        return 2;
    }
    std::vector<ScreenSource> sources;
    if (!LoadSources(inputs, sources)) return 1;
    std::stable_sort(sources.begin(), sources.end(),
                     [](const ScreenSource& a, const ScreenSource& b) { return a.raw > b.raw; });
    std::vector<std::vector<uint8_t>> images;
    for (const auto& source : sources) {
        images.push_back(source.raw ? std::vector<uint8_t>{} : quorvix::CrunchCells(source));
        if (images.back().size() > 65535) {
            std::cerr << "screenc: " << source.name << " is longer than 65,535 bytes\n";
            return 1;
        }
    }
    const bool written =
        WriteFile(output, [&](std::ostream& out) { WriteCatalogue(out, sources, images); }) &&
        WriteFile(places, [&](std::ostream& out) { WritePlaces(out, sources); });
    return written ? 0 : 1;
}
