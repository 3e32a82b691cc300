#include "screenc/screen_source.h"

#include <charconv>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "console/cp437.h"
#include "console/letters.h"

namespace quorvix {

namespace {

constexpr int ScreenWidth = ScreenColumns;
constexpr int ScreenHeight = ScreenRows;

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80           ? 0
                    : (lead >> 5) == 0x6  ? 1
                    : (lead >> 4) == 0xE  ? 2
                    : (lead >> 3) == 0x1E ? 3
                                          : -1;
        if (extra < 0 || i + extra >= text.size()) return std::nullopt;
        char32_t cp = extra == 0 ? lead : (lead & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool ToInt(std::string_view word, int base, int& value) {
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    return error == std::errc() && end == word.data() + word.size();
}

// A decimal number from 1 to limit; anything else (a sign, a fraction, a number past the screen) fails.
bool ToScreenNumber(std::string_view word, int limit, int& value) {
    const std::optional<uint32_t> number = DecimalNumber(word, static_cast<uint32_t>(limit));
    if (!number || *number < 1) return false;
    value = static_cast<int>(*number);
    return true;
}

// Image names become names in the compiled code: a capital letter, then letters and digits.
bool IsImageName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name[0] < 'A' || name[0] > 'Z') return false;
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// The inside of a framed row "|...|" as code points, or nothing when it is not framed or not width long.
std::optional<std::vector<char32_t>> FramedRow(std::string_view line, int width) {
    auto points = DecodeUtf8(line);
    if (!points || points->size() != static_cast<std::size_t>(width) + 2) return std::nullopt;
    if (points->front() != U'|' || points->back() != U'|') return std::nullopt;
    return std::vector<char32_t>(points->begin() + 1, points->end() - 1);
}

class Parser {
   public:
    Parser(std::string_view text, ScreenSource& source, std::string& error)
        : lines_(SplitLines(text)), source_(source), error_(error) {}

    bool parse() {
        source_ = ScreenSource{};
        std::string section = "header";
        std::vector<std::vector<char32_t>> textRows, colourRows;
        for (line_ = 0; line_ < lines_.size(); ++line_) {
            std::string_view line = lines_[line_];
            if (line.empty() || line[0] == '#') continue;
            if (line == "legend" || line == "text" || line == "colours") {
                section = std::string(line);
                continue;
            }
            if (section == "header") {
                if (!header(Words(line))) return false;
            } else if (section == "legend") {
                if (!legend(Words(line))) return false;
            } else {
                if (source_.width <= 0) return fail("size must come before the rows");
                auto row = FramedRow(line, source_.width);
                if (!row)
                    return fail("a row must be '|' + " + std::to_string(source_.width) + " characters + '|'");
                (section == "text" ? textRows : colourRows).push_back(*row);
            }
        }
        return finish(textRows, colourRows);
    }

   private:
    bool fail(const std::string& message) {
        error_ = "line " + std::to_string(line_ + 1) + ": " + message;
        return false;
    }

    bool header(const std::vector<std::string_view>& w) {
        if (w.size() == 2 && w[0] == "image") {
            if (!IsImageName(w[1])) return fail("an image name is a capital letter, then letters and digits");
            source_.name = std::string(w[1]);
        } else if (w.size() == 3 && w[0] == "at") {
            if (!ToScreenNumber(w[1], ScreenWidth, source_.column) ||
                !ToScreenNumber(w[2], ScreenHeight, source_.row))
                return fail("the position is a column from 1 to 80 and a row from 1 to 25");
        } else if (w.size() == 3 && w[0] == "size") {
            if (!ToScreenNumber(w[1], ScreenWidth, source_.width) ||
                !ToScreenNumber(w[2], ScreenHeight, source_.height))
                return fail("the size is a width from 1 to 80 and a height from 1 to 25");
        } else if (w.size() == 2 && w[0] == "kind" && (w[1] == "raw" || w[1] == "crunched")) {
            source_.raw = w[1] == "raw";
        } else if ((w.size() == 5 || w.size() == 6) && w[0] == "place") {
            SourcePlace place{std::string(w[1])};
            if (!IsImageName(w[1])) return fail("a place name is a capital letter, then letters and digits");
            if (!ToScreenNumber(w[2], ScreenWidth, place.column) ||
                !ToScreenNumber(w[3], ScreenHeight, place.row) ||
                !ToScreenNumber(w[4], ScreenWidth, place.width) ||
                (w.size() == 6 && !ToScreenNumber(w[5], ScreenHeight, place.height)))
                return fail("a place is a name, a column and a row in the image, a width and maybe a height");
            source_.places.push_back(place);
        } else {
            return fail("unknown header line");
        }
        return true;
    }

    bool legend(const std::vector<std::string_view>& w) {
        int attribute = 0;
        auto key = w.size() == 2 ? DecodeUtf8(w[0]) : std::nullopt;
        if (!key || key->size() != 1 || w[1].size() != 2 || !ToInt(w[1], 16, attribute) || attribute < 0) {
            return fail("a legend line is one character and two hex digits");
        }
        legend_[key->front()] = static_cast<uint8_t>(attribute);
        return true;
    }

    bool finish(const std::vector<std::vector<char32_t>>& textRows,
                const std::vector<std::vector<char32_t>>& colourRows) {
        if (source_.name.empty()) return fail("no image name");
        if (source_.width < 1 || source_.height < 1) return fail("no size");
        if (source_.column + source_.width - 1 > ScreenWidth ||
            source_.row + source_.height - 1 > ScreenHeight) {
            return fail("the image does not fit on the 80 x 25 screen");
        }
        for (const SourcePlace& place : source_.places) {
            if (place.column + place.width - 1 > source_.width ||
                place.row + place.height - 1 > source_.height)
                return fail("the place " + place.name + " does not lie inside the image");
        }
        if (textRows.size() != static_cast<std::size_t>(source_.height) ||
            colourRows.size() != textRows.size()) {
            return fail("expected " + std::to_string(source_.height) + " text rows and as many colour rows");
        }
        for (int r = 0; r < source_.height; ++r) {
            for (int c = 0; c < source_.width; ++c) {
                auto character = Cp437FromUnicode(textRows[r][c]);
                if (!character)
                    return fail("row " + std::to_string(r + 1) + ": a character outside code page 437");
                auto attribute = legend_.find(colourRows[r][c]);
                if (attribute == legend_.end())
                    return fail("row " + std::to_string(r + 1) + ": colour not in legend");
                source_.cells.push_back({*character, attribute->second});
            }
        }
        return true;
    }

    std::vector<std::string_view> lines_;
    std::size_t line_ = 0;
    ScreenSource& source_;
    std::string& error_;
    std::map<char32_t, uint8_t> legend_;
};

class Cruncher {
   public:
    std::vector<uint8_t> bytes;

    void attribute(uint8_t wanted) {
        using namespace CrunchedCode;
        if ((current_ & 0x0F) != (wanted & 0x0F))
            bytes.push_back(static_cast<uint8_t>(Foreground + (wanted & 0x0F)));
        if ((current_ & 0x70) != (wanted & 0x70))
            bytes.push_back(static_cast<uint8_t>(Background + ((wanted >> 4) & 7)));
        if ((current_ & 0x80) != (wanted & 0x80)) bytes.push_back(ToggleBlink);
        current_ = wanted;
    }

    // A run of one character: spaces and control characters always as run codes (control characters
    // cannot be literals), other characters once the run is long enough to save bytes.
    void run(uint8_t character, int count) {
        using namespace CrunchedCode;
        const bool asRun = character == ' ' ? count >= 2 : (character < FirstCharacter || count >= 4);
        if (!asRun) {
            bytes.insert(bytes.end(), count, character);
            return;
        }
        while (count > 0) {
            const int part = count > LongestRun ? LongestRun : count;
            if (character == ' ') {
                bytes.insert(bytes.end(), {Blanks, static_cast<uint8_t>(part - 1)});
            } else {
                bytes.insert(bytes.end(), {Run, static_cast<uint8_t>(part - 1), character});
            }
            count -= part;
        }
    }

   private:
    uint8_t current_ = 0;  // the decoder starts every image with attribute 0
};

}  // namespace

bool ParseScreenSource(std::string_view text, ScreenSource& source, std::string& error) {
    return Parser(text, source, error).parse();
}

bool LoadScreenSource(const std::string& path, ScreenSource& source, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!ParseScreenSource(text.str(), source, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::vector<uint8_t> CrunchCells(const ScreenSource& source) {
    Cruncher out;
    for (int r = 0; r < source.height; ++r) {
        const SourceCell* row = &source.cells[static_cast<std::size_t>(r) * source.width];
        for (int c = 0; c < source.width;) {
            int end = c + 1;
            while (end < source.width && row[end] == row[c]) ++end;
            out.attribute(row[c].attribute);
            out.run(row[c].character, end - c);
            c = end;
        }
        out.bytes.push_back(CrunchedCode::NextRow);
    }
    return out.bytes;
}

}  // namespace quorvix
