// Page 2 of the application: status and networking method, the answers that go with them, comments.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "application/application_form.h"
#include "console/limited_text.h"

namespace quorvix {

// The stop of page 2 that has the cursor, 1-13: choice stops 1-3 (status) and 5-7 (method), text stops
// 4 (hub system), 8-10 (mail processor, mail door, front-end mailer) and 11-13 (comments).
using StatusStop = uint8_t;

inline constexpr StatusStop FirstStatusStop = 1;  // regional host, area hub, node
inline constexpr StatusStop HubSystemStop = 4;
inline constexpr StatusStop FirstMethodStop = 5;  // QWK/REP, PCRelay, FIDO
inline constexpr StatusStop MailProcessorStop = 8;
inline constexpr StatusStop MailDoorStop = 9;
inline constexpr StatusStop FrontEndMailerStop = 10;
inline constexpr StatusStop FirstCommentStop = 11;  // three rows of comments

struct StopPlace {
    uint8_t column;
    uint8_t row;
    bool choice;  // a choice's cell is the blank between the brackets of its option; a text's, its field
};

// Where each stop has the cursor, indexed by stop - 1.
inline constexpr std::array<StopPlace, 13> StatusStopPlaces = {{
    {19, 5, true},
    {37, 5, true},
    {51, 5, true},
    {2, 8, false},
    {22, 10, true},
    {37, 10, true},
    {51, 10, true},
    {2, 13, false},
    {2, 16, false},
    {2, 19, false},
    {2, 22, false},
    {2, 23, false},
    {2, 24, false},
}};

// The answer edited at a text stop.
TextRef AnswerOfStop(StatusStop stop);

// Edits page 2 on the drawn page until Esc, PgUp or PgDn; gives the step that follows.
WizardStep EditStatusPage();

// Moves to the next stop in the direction of step (+1 or -1) that applies to the chosen codes, with
// wrap-around, and puts the cursor there.
void MoveStop(StatusStop& stop, int step);

}  // namespace quorvix
