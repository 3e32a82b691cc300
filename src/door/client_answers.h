// The answers a caller's client gives to the door's questions, taken out of the bytes it sends: the
// cursor report (CSI row ; column R), the device attributes (CSI ? ... c of a VT-class terminal,
// CSI = 67;84;101;114;109;... c of CTerm, the terminal of SyncTERM and other BBS clients) and the report
// of the backarrow key's mode (CSI ? 67 ; Pm $ y). Everything else goes on as keys, in the order it came.
// An answer is one only while it is awaited: xterm's Shift-F3 is CSI 1 ; 2 R, the shape of a cursor
// report. Incremental: an answer split between two reads is still one answer. No clock; the door
// decides how long to await.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvix {

enum class ClientKind : uint8_t { Unknown, Vt, CTerm };

struct ClientAnswers {
    bool awaitingPosition = false;
    bool awaitingAttributes = false;
    bool awaitingBackarrow = false;
    // The last cursor report, 0 x 0 before one; positionTold counts them.
    int row = 0;
    int column = 0;
    unsigned positionTold = 0;
    ClientKind kind = ClientKind::Unknown;  // from the device attributes
    int backarrowMode = 0;                  // DECRPM's Pm for DECBKM: 1 set, 2 reset; 0 untold
    std::string held;  // the start of what may be an answer, cut off by the end of a read
};

// Takes the awaited answers out of bytes, appends the rest to keys; each answer ends its await.
void TakeAnswers(ClientAnswers& answers, std::string_view bytes, std::string& keys);

// Ends every await: what was held as the start of an answer goes to keys.
void StopAwaiting(ClientAnswers& answers, std::string& keys);

}  // namespace quorvix
