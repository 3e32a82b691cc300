#include "shell/info_topics.h"

#include "console/console.h"
#include "screens/catalogue.h"

namespace quorvix {

namespace {

constexpr std::string_view FirstPageText = "<PgDn> next screen, <Esc> to go to main menu";
constexpr std::string_view LastPageText = "<PgUp> previous screen, <Esc> to go to main menu";
constexpr std::string_view CouncilMiddleText =
    "<PgUp> previous screen, <PgDn> next screen, <Esc> to go to main menu";
constexpr std::string_view MethodsMiddleText =
    "<PgDn> next screen, <PgUp> previous screen, <Esc> to go to main menu";

constexpr InfoPage First(const CrunchedImage& image) {
    return {&image, FirstPageText, 18};
}
constexpr InfoPage Last(const CrunchedImage& image) {
    return {&image, LastPageText, 16};
}

const InfoPage GeneralPages[] = {First(GeneralInfoImage1), Last(GeneralInfoImage2)};
const InfoPage RulesPages[] = {{&RulesImage, {}, 0}};
const InfoPage StructurePages[] = {First(StructureImage1), Last(StructureImage2)};
const InfoPage CouncilPages[] = {
    First(CouncilImage1), {&CouncilImage2, CouncilMiddleText, 6}, Last(CouncilImage3)};
const InfoPage MethodsPages[] = {
    First(MethodsImage1),
    {&MethodsImage2, MethodsMiddleText, 7},
    {&MethodsImage3, MethodsMiddleText, 7},
    {&MethodsImage4, MethodsMiddleText, 7},
    {&MethodsImage5, MethodsMiddleText, 7},
    {&MethodsImage6, MethodsMiddleText, 7},
    Last(MethodsImage7),
};
const InfoPage NewcomerPages[] = {First(NewcomerImage1), Last(NewcomerImage2)};

void DrawInfoPage(const InfoPage& page) {
    DrawCrunched(*page.image, 0);
    if (page.statusText.empty()) return;
    MoveCursor(page.statusColumn, 25);
    console.textAttribute = 0x07;
    PutText(page.statusText);
}

// The rules are one page whose own bottom border tells how to leave: only Esc does anything. The
// scan code of an extended key is read and ignored, so that one equal to Esc's code does not leave.
void ShowRules() {
    DrawInfoPage(RulesPages[0]);
    for (uint8_t code = GetKey(); code != CharEscape; code = GetKey()) {
        if (code == 0) GetKey();
    }
}

void ShowPages(std::span<const InfoPage> pages) {
    std::size_t page = 0;
    DrawInfoPage(pages[page]);
    for (;;) {
        const uint8_t code = GetKey();
        if (code == CharEscape) return;
        if (code == 0) {
            const uint8_t scanCode = GetKey();
            const bool back = scanCode == ScanPgUp || scanCode == ScanWheelUp;
            const bool on = scanCode == ScanPgDn || scanCode == ScanWheelDown;
            if (back && page > 0) --page;
            if (on && page + 1 < pages.size()) ++page;
        }
        DrawInfoPage(pages[page]);
    }
}

}  // namespace

std::span<const InfoPage> InfoTopicPages(InfoTopicId topic) {
    switch (topic) {
        case InfoTopicId::General:
            return GeneralPages;
        case InfoTopicId::Rules:
            return RulesPages;
        case InfoTopicId::Structure:
            return StructurePages;
        case InfoTopicId::Council:
            return CouncilPages;
        case InfoTopicId::Methods:
            return MethodsPages;
        case InfoTopicId::Newcomer:
            return NewcomerPages;
    }
    return {};
}

void ShowInfoTopic(InfoTopicId topic) {
    console.textAttribute = 0x07;
    ClearWindow();
    if (topic == InfoTopicId::Rules) {
        ShowRules();
    } else {
        ShowPages(InfoTopicPages(topic));
    }
}

}  // namespace quorvix
