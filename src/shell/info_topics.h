// The six paged information topics of the main menu.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/crunched.h"

namespace quorvix {

enum class InfoTopicId : uint8_t { General, Rules, Structure, Council, Methods, Newcomer };

struct InfoPage {
    const CrunchedImage* image;
    std::string_view statusText;  // empty: the page has no status line
    uint8_t statusColumn;
};

// The pages of a topic, in order.
std::span<const InfoPage> InfoTopicPages(InfoTopicId topic);

// Shows the topic from its first page until Esc.
void ShowInfoTopic(InfoTopicId topic);

}  // namespace quorvix
