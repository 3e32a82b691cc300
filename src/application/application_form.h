// The answers of the membership application, kept for the whole run, and the small state that the
// three pages share with the wizard.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/limited_text.h"
#include "widgets/field_editor.h"

namespace quorvix {

// The status applied for, as page 2's first group of options offers it; the application file writes
// its number.
enum class StatusDesired : uint8_t {
    None = 0,
    Regional = 1,
    Hub = 2,
    Node = 3,
};

enum NetworkingMethod : uint8_t {
    MethodNone = 0,
    MethodQwkRep = 1,
    MethodPcRelay = 2,
    MethodFido = 3,
};

// In the order of the lines of the application file.
struct ApplicationForm {
    LimitedText<25> lastName;
    LimitedText<25> firstName;
    LimitedText<50> streetAddress;
    LimitedText<50> city;
    LimitedText<2> stateOrProvince;
    LimitedText<15> postalCode;
    LimitedText<50> bbsName;
    LimitedText<30> bbsLocation;
    LimitedText<50> bbsNumbers;
    LimitedText<40> bbsSoftware;
    LimitedText<40> modem;
    LimitedText<40> systemAge;
    LimitedText<5> nodeCount;
    LimitedText<19> hoursOfOperation;
    StatusDesired statusDesired = StatusDesired::None;
    LimitedText<78> hubSystem;
    uint8_t networkingMethod = MethodNone;
    LimitedText<78> mailProcessor;
    LimitedText<78> mailDoor;
    LimitedText<78> frontEndMailer;
    std::array<LimitedText<78>, 3> comments;
    LimitedText<50> yourName;
    LimitedText<10> todaysDate;
};

// The one set of answers of the run.
extern ApplicationForm applicationForm;

// Empties every answer of the application; called once at start-up.
void ClearApplication();

// A caller who came through a board: the name the board knows goes into the name fields, still editable.
void PresetApplicantName(std::string_view firstName, std::string_view lastName);

// Where the wizard goes next: one of the three pages, or out of the application with or without a file.
enum class WizardStep : uint8_t { Page1, Page2, Page3, Cancelled, Generate };

// Where a page left by Esc, PgUp or PgDn leads: Esc cancels the application, PgUp goes to the step
// before the page and PgDn to the one after it.
WizardStep StepAfterLeaving(FieldExit exit, WizardStep previous, WizardStep next);

// A text answer and the field on a page where it is edited; the field is as wide as the answer holds.
struct FormField {
    uint8_t column;
    uint8_t row;
    TextRef answer;
};

// The field loop of pages 1 and 3: shows every answer as stored in attribute 7, then edits the fields
// in turn (Enter, Tab and Down move on, Up and Shift-Tab move back, both wrapping round, and a click
// in a field moves to that field) until Esc, or
// until PgUp or PgDn where leaves answers true for it; otherwise the same field is edited again.
FieldExit EditFields(std::span<const FormField> fields, bool (*leaves)(FieldExit exit));

}  // namespace quorvix
