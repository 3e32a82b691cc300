#include "console/scripted_frontend.h"

namespace quorvix {

namespace {

ScriptRecord record;

// Script entries beyond every key event: clicks carry their cell, pastes the index of their text.
constexpr KeyEvent ScriptClickBase = 0x10000;
constexpr KeyEvent ScriptPasteBase = 0x20000;
// The texts of every PasteOf of the test program, kept for its whole run.
std::vector<std::string>& PastedTexts() {
    static std::vector<std::string> texts;
    return texts;
}

KeyEvent Delivered(KeyEvent entry) {
    if (entry >= ScriptPasteBase) {
        NotePaste(PastedTexts()[static_cast<std::size_t>(entry - ScriptPasteBase)]);
        return Extended(ScanPaste);
    }
    if (entry >= ScriptClickBase) {
        NoteMouse((entry >> 8) & 0xFF, entry & 0xFF);
        return Extended(ScanMouseClick);
    }
    return entry;
}

void ScriptShow(const Console&) {}

KeyEvent ScriptWaitKey() {
    ScreenShot shot{console.screen,      console.cursorX,      console.cursorY,
                    console.cursorShape, console.readerColumn, console.readerRow};
    record.shots.push_back(shot);
    if (record.shots.size() - 1 == record.breakAtWait) {
        BreakFlag = 1;
        return KeyNone;
    }
    if (record.nextKey >= record.keys.size()) throw ScriptExhausted{record.nextKey};
    return Delivered(record.keys[record.nextKey++]);
}

void ScriptFlushKeys() {
    ++record.flushes;
    record.nextKey = record.keys.size();
}
void ScriptStartTone(uint16_t frequency) {
    record.tones.push_back(frequency);
}
void ScriptStopTone() {
    ++record.stopTones;
}
void ScriptBell() {
    ++record.bells;
}
void ScriptSleep(uint16_t) {}
bool ScriptIsMonochrome() {
    return record.monochrome;
}
void ScriptShutdown(std::string_view) {}

void ThrowProgramEnded(int exitCode, std::string_view lastWords) {
    throw ProgramEnded{exitCode, std::string(lastWords)};
}

}  // namespace

ScriptRecord& Script() {
    return record;
}

void StartScriptedConsole(std::vector<KeyEvent> keys, bool monochrome) {
    record = ScriptRecord{};
    record.keys = std::move(keys);
    record.monochrome = monochrome;
    FrontEnd frontEnd;
    frontEnd.show = ScriptShow;
    frontEnd.waitKey = ScriptWaitKey;
    frontEnd.flushKeys = ScriptFlushKeys;
    frontEnd.startTone = ScriptStartTone;
    frontEnd.stopTone = ScriptStopTone;
    frontEnd.bell = ScriptBell;
    frontEnd.sleep = ScriptSleep;
    frontEnd.isMonochrome = ScriptIsMonochrome;
    frontEnd.shutdown = ScriptShutdown;
    InitConsole(frontEnd);
    programEndHook = ThrowProgramEnded;
}

KeyEvent ClickAt(uint8_t column, uint8_t row) {
    return ScriptClickBase + (column << 8) + row;
}

KeyEvent PasteOf(std::string_view cp437) {
    PastedTexts().emplace_back(cp437);
    return ScriptPasteBase + static_cast<KeyEvent>(PastedTexts().size() - 1);
}

std::vector<KeyEvent> TypedKeys(std::string_view text) {
    std::vector<KeyEvent> keys;
    for (char c : text) keys.push_back(static_cast<uint8_t>(c));
    return keys;
}

}  // namespace quorvix
