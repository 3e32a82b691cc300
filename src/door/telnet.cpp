#include "door/telnet.h"

namespace quorvix {

namespace {

using Stage = TelnetFilter::Stage;

bool WeDo(uint8_t option) {
    return option == TelnetEcho || option == TelnetSuppressGoAhead || option == TelnetBinary;
}

bool TheyMay(uint8_t option) {
    return option == TelnetSuppressGoAhead || option == TelnetBinary || option == TelnetWindowSize;
}

// Longer than any subnegotiation we take; the rest of a longer one is dropped.
constexpr std::size_t LongestSubnegotiation = 16;

// NAWS: the width and the height, two bytes each, high byte first. A 0 means the client does not know.
void TakeSubnegotiation(TelnetFilter& filter) {
    const std::string& data = filter.subnegotiation;
    if (data.size() != 5 || static_cast<uint8_t>(data[0]) != TelnetWindowSize) return;
    const auto number = [&](std::size_t at) {
        return static_cast<uint8_t>(data[at]) * 256 + static_cast<uint8_t>(data[at + 1]);
    };
    if (number(1) == 0 || number(3) == 0) return;
    filter.columns = number(1);
    filter.rows = number(3);
    ++filter.windowTold;
}

void KeepSubnegotiationByte(TelnetFilter& filter, uint8_t byte) {
    if (filter.subnegotiation.size() < LongestSubnegotiation)
        filter.subnegotiation += static_cast<char>(byte);
}

void Send(std::string& reply, uint8_t verb, uint8_t option) {
    reply += static_cast<char>(TelnetIac);
    reply += static_cast<char>(verb);
    reply += static_cast<char>(option);
}

// The other side asks for an option (its DO for ours, its WILL for its own): agreed or refused once,
// and a confirmation of what we asked for needs no answer.
void Requested(TelnetOption& state, bool supported, uint8_t agree, uint8_t refuse, uint8_t option,
               std::string& reply) {
    switch (state) {
        case TelnetOption::No:
            if (supported) state = TelnetOption::Yes;
            Send(reply, supported ? agree : refuse, option);
            break;
        case TelnetOption::WantYes:
            state = TelnetOption::Yes;
            break;
        case TelnetOption::Yes:
            break;
    }
}

// The other side turns an option off or refuses it: only a change from on is acknowledged.
void Refused(TelnetOption& state, uint8_t acknowledge, uint8_t option, std::string& reply) {
    if (state == TelnetOption::Yes) Send(reply, acknowledge, option);
    state = TelnetOption::No;
}

void Negotiate(TelnetFilter& filter, uint8_t option, std::string& reply) {
    switch (filter.verb) {
        case TelnetDo:
            Requested(filter.ours[option], WeDo(option), TelnetWill, TelnetWont, option, reply);
            break;
        case TelnetDont:
            Refused(filter.ours[option], TelnetWont, option, reply);
            break;
        case TelnetWill:
            Requested(filter.theirs[option], TheyMay(option), TelnetDo, TelnetDont, option, reply);
            break;
        default:
            Refused(filter.theirs[option], TelnetDont, option, reply);
            break;
    }
}

void Key(TelnetFilter& filter, char key, std::string& keys) {
    NormaliseCallerInput(filter.input, std::string_view(&key, 1), keys);
}

// The byte after an IAC.
void Command(TelnetFilter& filter, uint8_t command, std::string& keys) {
    filter.stage = Stage::Data;
    switch (command) {
        case TelnetIac:
            Key(filter, static_cast<char>(TelnetIac), keys);
            break;
        case TelnetWill:
        case TelnetWont:
        case TelnetDo:
        case TelnetDont:
            filter.verb = command;
            filter.stage = Stage::Option;
            break;
        case TelnetSb:
            filter.stage = Stage::Subnegotiation;
            filter.subnegotiation.clear();
            break;
        case TelnetInterruptProcess:
            Key(filter, '\x03', keys);
            break;
        case TelnetEraseCharacter:
            Key(filter, '\b', keys);
            break;
        default:  // NOP, Data Mark, Break, Abort Output, Are You There, Erase Line, Go Ahead, a stray SE
            break;
    }
}

// Inside a subnegotiation: everything up to IAC SE is kept, and taken at its end if it is one we asked
// for. An IAC before anything but SE or IAC ends it unused, and that command counts.
void Subnegotiation(TelnetFilter& filter, uint8_t byte, std::string& keys) {
    if (filter.stage == Stage::Subnegotiation) {
        if (byte == TelnetIac) {
            filter.stage = Stage::SubnegotiationIac;
        } else {
            KeepSubnegotiationByte(filter, byte);
        }
        return;
    }
    if (byte == TelnetSe) {
        filter.stage = Stage::Data;
        if (filter.theirs[TelnetWindowSize] == TelnetOption::Yes) TakeSubnegotiation(filter);
    } else if (byte == TelnetIac) {
        filter.stage = Stage::Subnegotiation;
        KeepSubnegotiationByte(filter, byte);
    } else {
        Command(filter, byte, keys);
    }
}

}  // namespace

void StartTelnet(TelnetFilter& filter, std::string& reply) {
    filter = TelnetFilter{};
    for (const uint8_t option : {TelnetEcho, TelnetSuppressGoAhead, TelnetBinary}) {
        filter.ours[option] = TelnetOption::WantYes;
        Send(reply, TelnetWill, option);
    }
    for (const uint8_t option : {TelnetSuppressGoAhead, TelnetBinary, TelnetWindowSize}) {
        filter.theirs[option] = TelnetOption::WantYes;
        Send(reply, TelnetDo, option);
    }
}

void FilterTelnet(TelnetFilter& filter, std::string_view bytes, std::string& keys, std::string& reply) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (filter.stage == Stage::Data) {
            const std::size_t iac = bytes.find(static_cast<char>(TelnetIac), at);
            const std::size_t end = iac == std::string_view::npos ? bytes.size() : iac;
            NormaliseCallerInput(filter.input, bytes.substr(at, end - at), keys);
            if (end < bytes.size()) filter.stage = Stage::Command;
            at = end + 1;
            continue;
        }
        const auto byte = static_cast<uint8_t>(bytes[at++]);
        switch (filter.stage) {
            case Stage::Command:
                Command(filter, byte, keys);
                break;
            case Stage::Option:
                Negotiate(filter, byte, reply);
                filter.stage = Stage::Data;
                break;
            default:
                Subnegotiation(filter, byte, keys);
                break;
        }
    }
}

void EncodeTelnetOutput(const TelnetFilter& filter, std::string_view data, std::string& wire) {
    const bool binary = filter.ours[TelnetBinary] == TelnetOption::Yes;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        wire += c;
        if (static_cast<uint8_t>(c) == TelnetIac) wire += c;
        if (c == '\r' && !binary && (i + 1 == data.size() || data[i + 1] != '\n')) wire += '\0';
    }
}

}  // namespace quorvix
