#include "console/pen.h"

#include <utility>
#include <vector>

namespace quorvix {

namespace {

struct Attribute {
    bool Pen::*flag;
    int on;
    int off;  // bold and dim share theirs
    std::string Capabilities::*capability;
};

constexpr Attribute Attributes[] = {
    {&Pen::bold, 1, 22, &Capabilities::bold},           {&Pen::dim, 2, 22, &Capabilities::dim},
    {&Pen::underline, 4, 24, &Capabilities::underline}, {&Pen::blink, 5, 25, &Capabilities::blink},
    {&Pen::reverse, 7, 27, &Capabilities::reverse},
};

std::string Sgr(const std::vector<std::string>& codes) {
    std::string result = "\x1b[";
    for (std::size_t i = 0; i < codes.size(); ++i) result += (i == 0 ? "" : ";") + codes[i];
    return result + "m";
}

// base 30 for the foreground, 40 for the background.
std::string ColourCode(const TerminalColour& colour, int base, const Capabilities& capabilities) {
    const uint32_t value = colour.value;
    if (colour.kind == ColourKind::Default) return std::to_string(base + 9);
    if (colour.kind == ColourKind::Rgb) {
        return std::to_string(base + 8) + ";2;" + std::to_string(value >> 16) + ";" +
               std::to_string(value >> 8 & 0xFF) + ";" + std::to_string(value & 0xFF);
    }
    if (value < 8) return std::to_string(base + static_cast<int>(value));
    if (value < 16 && capabilities.colours >= 16) return std::to_string(base + 52 + static_cast<int>(value));
    return std::to_string(base + 8) + ";5;" + std::to_string(value);
}

// Only a reset turns an attribute off or gives the terminal's own colour back, unless SGR's off codes can.
bool NeedsReset(const Pen& from, const Pen& to) {
    for (const Attribute& attribute : Attributes) {
        if (from.*attribute.flag && !(to.*attribute.flag)) return true;
    }
    return (from.foreground != to.foreground && to.foreground.kind == ColourKind::Default) ||
           (from.background != to.background && to.background.kind == ColourKind::Default);
}

std::vector<std::string> ColourCodes(const Pen& from, const Pen& to, const Capabilities& capabilities) {
    std::vector<std::string> codes;
    if (to.foreground != from.foreground) codes.push_back(ColourCode(to.foreground, 30, capabilities));
    if (to.background != from.background) codes.push_back(ColourCode(to.background, 40, capabilities));
    return codes;
}

std::string AnsiResetForm(const Pen& to, const Capabilities& capabilities) {
    std::vector<std::string> codes = {"0"};
    for (const Attribute& attribute : Attributes) {
        if (to.*attribute.flag) codes.push_back(std::to_string(attribute.on));
    }
    for (std::string& code : ColourCodes(Pen{}, to, capabilities)) codes.push_back(std::move(code));
    return Sgr(codes);
}

// Empty when the change cannot be made without a reset.
std::string AnsiChangeForm(const Pen& from, const Pen& to, const Capabilities& capabilities) {
    if (!capabilities.sgrOffCodes && NeedsReset(from, to)) return {};
    std::vector<std::string> codes;
    const bool boldOrDimOff = (from.bold && !to.bold) || (from.dim && !to.dim);
    if (boldOrDimOff) codes.push_back("22");
    for (const Attribute& attribute : Attributes) {
        const bool was = from.*attribute.flag && !(boldOrDimOff && attribute.off == 22);
        const bool now = to.*attribute.flag;
        if (now != was) codes.push_back(std::to_string(now ? attribute.on : attribute.off));
    }
    for (std::string& code : ColourCodes(from, to, capabilities)) codes.push_back(std::move(code));
    return Sgr(codes);
}

// A direct-colour terminfo entry takes the numbers below 8 as its palette's colours, so the red, green and
// blue values that small (black among them) go out as the nearest one it takes as such: a grey of 1.
int ColourValue(const TerminalColour& colour) {
    if (colour.kind == ColourKind::Rgb && colour.value < 8) return 0x010101;
    return static_cast<int>(colour.value);
}

std::string TerminfoForm(const Pen* from, const Pen& to, const Capabilities& capabilities) {
    std::string result;
    Pen base;
    if (from == nullptr || NeedsReset(*from, to)) {
        result = capabilities.reset;
    } else {
        base = *from;
    }
    for (const Attribute& attribute : Attributes) {
        if (to.*attribute.flag && !(base.*attribute.flag)) result += capabilities.*attribute.capability;
    }
    if (to.foreground != base.foreground)
        result += Expand(capabilities.setForeground, ColourValue(to.foreground));
    if (to.background != base.background)
        result += Expand(capabilities.setBackground, ColourValue(to.background));
    return result;
}

}  // namespace

Pen Showable(const Capabilities& capabilities, Pen pen) {
    for (const Attribute& attribute : Attributes) {
        const bool possible = !(capabilities.*attribute.capability).empty() && !capabilities.reset.empty();
        pen.*attribute.flag = pen.*attribute.flag && possible;
    }
    if (capabilities.colours == 0 || capabilities.reset.empty()) pen.foreground = pen.background = {};
    return pen;
}

std::string PenChange(const Pen* from, const Pen& to, const Capabilities& capabilities, bool& reset) {
    if (!capabilities.ansiSgr) {
        reset = from == nullptr || NeedsReset(*from, to);
        return TerminfoForm(from, to, capabilities);
    }
    std::string change = AnsiResetForm(to, capabilities);
    reset = true;
    const std::string shorter = from == nullptr ? std::string{} : AnsiChangeForm(*from, to, capabilities);
    if (!shorter.empty() && shorter.size() < change.size()) {
        change = shorter;
        reset = false;
    }
    return change;
}

bool PlainAnsiSgr(const Capabilities& capabilities) {
    std::string reset = capabilities.reset;
    const std::size_t charset =
        capabilities.alternateOff.empty() ? std::string::npos : reset.find(capabilities.alternateOff);
    if (charset != std::string::npos) reset.erase(charset, capabilities.alternateOff.size());
    if (reset != "\x1b[m" && reset != "\x1b[0m") return false;
    for (const Attribute& attribute : Attributes) {
        const std::string& value = capabilities.*attribute.capability;
        if (!value.empty() && value != Sgr({std::to_string(attribute.on)})) return false;
    }
    // rxvt-unicode's 256-colour entry gives every colour, the first eight too, in the 38;5 form.
    const auto plainColour = [&](const std::string& capability, int index, int base) {
        const TerminalColour colour{ColourKind::Indexed, static_cast<uint32_t>(index)};
        const std::string sent = Expand(capability, index);
        return sent == Sgr({ColourCode(colour, base, capabilities)}) ||
               sent == Sgr({std::to_string(base + 8) + ";5;" + std::to_string(index)});
    };
    for (const int index : {1, 9, 100}) {
        if (capabilities.colours <= index) break;
        if (!plainColour(capabilities.setForeground, index, 30) ||
            !plainColour(capabilities.setBackground, index, 40))
            return false;
    }
    return true;
}

}  // namespace quorvix
