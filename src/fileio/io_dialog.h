// The status of the last file operation and the one dialog that reports a failed one.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvix {

// The dialog's own state: the status it was given last, and the user's choice of Retry.
extern uint16_t IoStatus;
extern bool RetryRequested;

// The directory search has messages of its own for some statuses; every other operation uses the
// normal ones.
enum class FindMode : uint8_t { Normal, Find };

// Reports a non-zero IoStatus in the I/O error box and waits for Retry, Ignore or Abort: sets
// RetryRequested (false at once for a status of 0); after Retry and Ignore it puts back everything
// the box covered; after Abort it does not return. The label says what was being done (at most 75
// characters fit the row). Inline because it runs after every character read.
void ShowIoError(std::string_view label, FindMode mode);
inline void CheckIo(std::string_view label, FindMode mode) {
    if (IoStatus == 0) {
        RetryRequested = false;
        return;
    }
    ShowIoError(label, mode);
}
// Writes the text in the current attribute from column 42 - length / 2 of the screen row.
void PutCentred(std::string_view text, uint8_t row);

// One file operation under the status protocol: its status goes to IoStatus and through CheckIo,
// and the operation is made again for as long as the user chooses Retry. Gives the status of the
// last attempt: 0, or the failure the user chose to ignore.
template <typename Operation>
uint16_t CheckedFileStep(std::string_view label, FindMode mode, Operation operation) {
    do {
        IoStatus = operation();
        CheckIo(label, mode);
    } while (RetryRequested);
    return IoStatus;
}

// The message for a status; empty when the table of the mode has none.
std::string_view IoMessage(uint16_t status, FindMode mode);

}  // namespace quorvix
