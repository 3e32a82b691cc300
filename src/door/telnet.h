// The telnet protocol on a door's socket: the caller's bytes in, the key bytes and our protocol answers
// out. Commands (IAC and what follows) never reach the keys; IAC IAC is the byte FF; Interrupt Process
// is Ctrl-C (the break key) and Erase Character is Backspace; Enter and Backspace are made one form as
// for any caller (caller_input.h). No socket, no clock: each read is fed as it comes, and a command
// split between reads is taken whole.
//
// Options: we offer to echo (the caller's client must not echo locally), to suppress go-ahead and to
// send binary, and ask the client to suppress go-ahead, to send binary and to tell its window size
// (NAWS), which it then tells again whenever the size changes. Every other option is refused.
// A request is answered only when it changes an option's state, so two sides can never answer each
// other's answers for ever.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/caller_input.h"

namespace quorvix {

inline constexpr uint8_t TelnetIac = 255;
inline constexpr uint8_t TelnetDont = 254;
inline constexpr uint8_t TelnetDo = 253;
inline constexpr uint8_t TelnetWont = 252;
inline constexpr uint8_t TelnetWill = 251;
inline constexpr uint8_t TelnetSb = 250;
inline constexpr uint8_t TelnetEraseCharacter = 247;
inline constexpr uint8_t TelnetInterruptProcess = 244;
inline constexpr uint8_t TelnetSe = 240;

inline constexpr uint8_t TelnetBinary = 0;
inline constexpr uint8_t TelnetEcho = 1;
inline constexpr uint8_t TelnetSuppressGoAhead = 3;
inline constexpr uint8_t TelnetWindowSize = 31;

// An option on one side of the connection; WantYes while our own offer or request waits for its answer.
enum class TelnetOption : uint8_t { No, Yes, WantYes };

struct TelnetFilter {
    enum class Stage : uint8_t { Data, Command, Option, Subnegotiation, SubnegotiationIac };
    Stage stage = Stage::Data;
    uint8_t verb = 0;            // WILL, WONT, DO or DONT while its option byte is awaited
    TelnetOption ours[256]{};    // what we do (the client's DO and DONT)
    TelnetOption theirs[256]{};  // what the client does (its WILL and WONT)
    CallerInput input;
    std::string subnegotiation;  // the option and the data of the one under way, IAC IAC made one byte
    // The window size the client told last (NAWS), 0 x 0 until it tells one; windowTold counts the
    // times, so that a change is seen even where the size is told again the same.
    int columns = 0;
    int rows = 0;
    unsigned windowTold = 0;
};

// Resets the filter and appends our opening offers and requests to reply.
void StartTelnet(TelnetFilter& filter, std::string& reply);

// Takes the bytes of one read: appends the caller's key bytes to keys and our answers to reply.
void FilterTelnet(TelnetFilter& filter, std::string_view bytes, std::string& keys, std::string& reply);

// Appends data for the caller to wire as telnet carries it: FF doubled, and while we do not send binary
// a CR that no LF follows as CR NUL.
void EncodeTelnetOutput(const TelnetFilter& filter, std::string_view data, std::string& wire);

}  // namespace quorvix
