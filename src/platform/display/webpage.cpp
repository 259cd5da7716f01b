/*
 * Builds the one JSON object the page reads all its numbers from. Fixed tables of method, event,
 * field and key names are written out by pageContract through two helpers: member appends one
 * "name":value pair to an object still open, and names writes a string array. Each sub-object is
 * opened as "{" and closed only when it is nested into the outer object, because member decides
 * whether a comma is needed from the last character written.
 */
#include "webpage.h"

#include <cstddef>
#include <iterator>

#include "display.h"

namespace {

constexpr const char* methodNames[] = {
    "useContract", "canvas",    "refreshRate", "openSelector", "focusSelector", "setCaption",   "openScreen",
    "showFrame",   "sleep",     "takeEvent",   "messageBox",   "closeScreen",   "audioContext", "reportFrame",
    "ended",
};

struct EventName {
    const char* name;
    PageEventType type;
};

// Written as events {name: number} with PageEventType's values, so character is 1 and shown is 7.
constexpr EventName eventNames[] = {
    {"character", PageEventType::character}, {"keyDown", PageEventType::keyDown},
    {"keyUp", PageEventType::keyUp},         {"mouse", PageEventType::mouse},
    {"choice", PageEventType::choice},       {"hidden", PageEventType::hidden},
    {"shown", PageEventType::shown},
};

// The names page.js gives an event's fields, in PageEventField's order.
constexpr const char* fieldNames[] = {
    "type", "character", "key", "modifiers", "repeat", "x", "y", "clientWidth", "clientHeight", "buttons", "windowed",
};
// Keeps the names and the enum the same length, so adding a field to one without the other stops
// the build.
static_assert(std::size(fieldNames) == pageFieldCount);

// The page's key table: the browser's names for the keys (KeyboardEvent.code) with their codes; the
// letters, digits, keypad digits and F-keys go by range.
struct KeyName {
    const char* code;
    int32_t key;
};

// Two browser codes may share one key code, as both Enter keys give keyReturn and both Shift keys
// give keyShift; the contract is keyed by the code, so the shared values do not clash.
constexpr KeyName keyNames[] = {
    {"Backspace", keyBackspace},
    {"Tab", keyTab},
    {"Enter", keyReturn},
    {"NumpadEnter", keyReturn},
    {"ShiftLeft", keyShift},
    {"ShiftRight", keyShift},
    {"ControlLeft", keyControl},
    {"ControlRight", keyControl},
    {"AltLeft", keyAlt},
    {"AltRight", keyAlt},
    {"Pause", keyPause},
    {"CapsLock", keyCapsLock},
    {"Escape", keyEscape},
    {"Space", keySpace},
    {"PageUp", keyPageUp},
    {"PageDown", keyPageDown},
    {"End", keyEnd},
    {"Home", keyHome},
    {"ArrowLeft", keyLeft},
    {"ArrowUp", keyUp},
    {"ArrowRight", keyRight},
    {"ArrowDown", keyDown},
    {"PrintScreen", keyPrintScreen},
    {"Insert", keyInsert},
    {"Delete", keyDelete},
    {"MetaLeft", keyLeftSystem},
    {"MetaRight", keyRightSystem},
    {"ContextMenu", keyMenu},
    {"NumpadMultiply", keyNumpadMultiply},
    {"NumpadAdd", keyNumpadAdd},
    {"NumpadSubtract", keyNumpadSubtract},
    {"NumpadDecimal", keyNumpadDecimal},
    {"NumpadDivide", keyNumpadDivide},
    {"NumLock", keyNumLock},
    {"ScrollLock", keyScrollLock},
    {"Semicolon", keySemicolon},
    {"Equal", keyEquals},
    {"Comma", keyComma},
    {"Minus", keyMinus},
    {"Period", keyPeriod},
    {"Slash", keySlash},
    {"Backquote", keyBackquote},
    {"BracketLeft", keyLeftBracket},
    {"Backslash", keyBackslash},
    {"BracketRight", keyRightBracket},
    {"Quote", keyQuote},
};

struct KeyRange {
    const char* prefix;
    char first;  // the name's last character for the first key of the range
    int count;
    int32_t firstKey;
};

// Each range needs its key codes consecutive from firstKey: "KeyA" to "KeyZ" map to keyA to keyA +
// 25, "Digit0" to "Digit9" to key0 to key0 + 9, and "Numpad0" onward to keyNumpad0 onward.
constexpr KeyRange keyRanges[] = {
    {"Key", 'A', 26, keyA},
    {"Digit", '0', 10, key0},
    {"Numpad", '0', 10, keyNumpad0},
};

// Appends one pair to an object still open, with value pasted in as raw JSON, so a string must
// arrive quoted and a nested object already closed. The comma goes in unless the object was just
// opened, so json must start as "{" and is never empty.
void member(std::string* json, const std::string& name, const std::string& value) {
    if (json->back() != '{') *json += ',';
    *json += '"' + name + "\":" + value;
}

void member(std::string* json, const std::string& name, int32_t value) { member(json, name, std::to_string(value)); }

// Writes a string array in list order; the comma goes before every name after the first, since
// json holds only "[" until then: {"a", "b"} gives ["a","b"].
template <size_t n>
std::string names(const char* const (&list)[n]) {
    std::string json = "[";
    for (const char* name : list) json += std::string(json.size() > 1 ? "," : "") + '"' + name + '"';
    return json + "]";
}

}  // namespace

std::string pageContract() {
    std::string events = "{";
    for (const EventName& e : eventNames) member(&events, e.name, static_cast<int32_t>(e.type));
    std::string keys = "{";
    for (const KeyName& k : keyNames) member(&keys, k.code, k.key);
    for (const KeyRange& r : keyRanges) {
        for (int i = 0; i < r.count; ++i) member(&keys, r.prefix + std::string(1, static_cast<char>(r.first + i)), r.firstKey + i);
    }
    // F1 to F12 come from keyF1 onward, so those key codes must stay consecutive too.
    for (int i = 0; i < 12; ++i) member(&keys, "F" + std::to_string(i + 1), keyF1 + i);
    std::string controls = "{";
    // Each key code 0 to 255 with a nonzero control character gets an entry keyed by the code in
    // decimal; codes for which controlCharacterOf gives 0 are left out.
    for (int32_t key = 0; key < 256; ++key) {
        if (controlCharacterOf(key) != 0) member(&controls, std::to_string(key), controlCharacterOf(key));
    }
    std::string modifiers = "{";
    member(&modifiers, "shift", static_cast<int32_t>(modifierShift));
    member(&modifiers, "control", static_cast<int32_t>(modifierControl));
    member(&modifiers, "alt", static_cast<int32_t>(modifierAlt));
    std::string buttons = "{";
    member(&buttons, "left", mouseLeft);
    member(&buttons, "right", mouseRight);
    member(&buttons, "middle", mouseMiddle);
    // The finished parts are already valid JSON, the arrays from names and each sub-object closed
    // here, so member pastes them as they are.
    std::string json = "{";
    member(&json, "methods", names(methodNames));
    member(&json, "events", events + "}");
    member(&json, "fields", names(fieldNames));
    member(&json, "keys", keys + "}");
    member(&json, "controlCharacters", controls + "}");
    member(&json, "modifiers", modifiers + "}");
    member(&json, "buttons", buttons + "}");
    return json + "}";
}
