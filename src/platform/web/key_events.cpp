// The key events' tables: the PC codes of the keys without a character by their `key` name,
// the scan codes of the typewriter and keypad keys by their `code`, and the Ctrl and Alt codes.
#include "platform/web/key_events.hpp"

#include <algorithm>
#include <cctype>

#include "platform/cp437.hpp"

namespace degcalc::platform::web {
namespace {

// A key whose codes do not depend on its character, found by its `key` name.
struct NamedKey {
  std::string_view name;
  Key plain, with_shift, with_ctrl, with_alt;
};

constexpr Key none{0, 0};  // in with_alt: the key does nothing with Alt

constexpr NamedKey named_keys[] = {
    //  key           plain         Shift         Ctrl          Alt
    {"ArrowUp",    {0, 0x48},    {0, 0x48},    {0, 0x8D},    {0, 0x98}},
    {"ArrowDown",  {0, 0x50},    {0, 0x50},    {0, 0x91},    {0, 0xA0}},
    {"ArrowRight", {0, 0x4D},    {0, 0x4D},    {0, 0x74},    {0, 0x9D}},
    {"ArrowLeft",  {0, 0x4B},    {0, 0x4B},    {0, 0x73},    {0, 0x9B}},
    {"Home",       {0, 0x47},    {0, 0x47},    {0, 0x77},    {0, 0x97}},
    {"End",        {0, 0x4F},    {0, 0x4F},    {0, 0x75},    {0, 0x9F}},
    {"PageUp",     {0, 0x49},    {0, 0x49},    {0, 0x84},    {0, 0x99}},
    {"PageDown",   {0, 0x51},    {0, 0x51},    {0, 0x76},    {0, 0xA1}},
    {"Insert",     {0, 0x52},    {0, 0x52},    {0, 0x92},    {0, 0xA2}},
    {"Delete",     {0, 0x53},    {0, 0x53},    {0, 0x93},    {0, 0xA3}},
    {"Clear",      {0, 0x4C},    {0, 0x4C},    {0, 0x8F},    none},        // keypad 5
    {"F1",         {0, 0x3B},    {0, 0x54},    {0, 0x5E},    {0, 0x68}},
    {"F2",         {0, 0x3C},    {0, 0x55},    {0, 0x5F},    {0, 0x69}},
    {"F3",         {0, 0x3D},    {0, 0x56},    {0, 0x60},    {0, 0x6A}},
    {"F4",         {0, 0x3E},    {0, 0x57},    {0, 0x61},    {0, 0x6B}},
    {"F5",         {0, 0x3F},    {0, 0x58},    {0, 0x62},    {0, 0x6C}},
    {"F6",         {0, 0x40},    {0, 0x59},    {0, 0x63},    {0, 0x6D}},
    {"F7",         {0, 0x41},    {0, 0x5A},    {0, 0x64},    {0, 0x6E}},
    {"F8",         {0, 0x42},    {0, 0x5B},    {0, 0x65},    {0, 0x6F}},
    {"F9",         {0, 0x43},    {0, 0x5C},    {0, 0x66},    {0, 0x70}},
    {"F10",        {0, 0x44},    {0, 0x5D},    {0, 0x67},    {0, 0x71}},
    {"F11",        {0, 0x85},    {0, 0x87},    {0, 0x89},    {0, 0x8B}},
    {"F12",        {0, 0x86},    {0, 0x88},    {0, 0x8A},    {0, 0x8C}},
    {"Tab",        {9, 0x0F},    {0, 0x0F},    {0, 0x94},    {0, 0xA5}},
    {"Enter",      {13, 0x1C},   {13, 0x1C},   {10, 0x1C},   {0, 0x1C}},
    {"Backspace",  {8, 0x0E},    {8, 0x0E},    {127, 0x0E},  {0, 0x0E}},
    {"Escape",     {27, 0x01},   {27, 0x01},   {27, 0x01},   {0, 0x01}},
};

// The PC scan code of each physical key that types a character.
struct PhysicalKey {
  std::string_view code;
  std::uint8_t scan;
};

constexpr PhysicalKey physical_keys[] = {
    {"Digit1", 0x02}, {"Digit2", 0x03}, {"Digit3", 0x04}, {"Digit4", 0x05},
    {"Digit5", 0x06}, {"Digit6", 0x07}, {"Digit7", 0x08}, {"Digit8", 0x09},
    {"Digit9", 0x0A}, {"Digit0", 0x0B}, {"Minus", 0x0C}, {"Equal", 0x0D},
    {"BracketLeft", 0x1A}, {"BracketRight", 0x1B}, {"Semicolon", 0x27}, {"Quote", 0x28},
    {"Backquote", 0x29}, {"Backslash", 0x2B}, {"Comma", 0x33}, {"Period", 0x34},
    {"Slash", 0x35}, {"Space", 0x39}, {"IntlBackslash", 0x56},
    {"NumpadMultiply", 0x37}, {"NumpadSubtract", 0x4A}, {"NumpadAdd", 0x4E},
    {"NumpadDivide", 0x35}, {"NumpadDecimal", 0x53}, {"NumpadComma", 0x53},
    {"Numpad7", 0x47}, {"Numpad8", 0x48}, {"Numpad9", 0x49}, {"Numpad4", 0x4B},
    {"Numpad5", 0x4C}, {"Numpad6", 0x4D}, {"Numpad1", 0x4F}, {"Numpad2", 0x50},
    {"Numpad3", 0x51}, {"Numpad0", 0x52},
};

// For an event without a `code` (a key sent by a test driver or an on-screen keyboard): the
// key that types its character on the US layout, on the keypad when its location says so.
constexpr std::string_view us_characters = "1!2@3#4$5%6^7&8*9(0)-_=+[{]}\\|;:'\"`~,<.>/? ";
constexpr std::string_view us_codes[] = {
    "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9",
    "Digit0", "Minus", "Equal", "BracketLeft", "BracketRight", "Backslash", "Semicolon",
    "Quote", "Backquote", "Comma", "Period", "Slash", "Space"};
constexpr std::string_view keypad_characters = "0123456789.*-+/";
constexpr std::string_view keypad_codes[] = {
    "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7",
    "Numpad8", "Numpad9", "NumpadDecimal", "NumpadMultiply", "NumpadSubtract", "NumpadAdd",
    "NumpadDivide"};
static_assert(std::size(keypad_codes) == keypad_characters.size());
static_assert(std::size(us_codes) * 2 - 1 == us_characters.size());

constexpr std::string_view letter_codes[] = {
    "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL", "KeyM",
    "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};

std::string_view code_for_character(char c, int location) {
  if (location == numpad_location) {
    const std::size_t at = keypad_characters.find(c);
    if (at != std::string_view::npos) return keypad_codes[at];
  }
  if (std::isalpha(static_cast<unsigned char>(c)))
    return letter_codes[std::toupper(static_cast<unsigned char>(c)) - 'A'];
  const std::size_t at = us_characters.find(c);
  return at == std::string_view::npos ? std::string_view{} : us_codes[at / 2];
}

// The scan codes of the letter keys of the PC keyboard, by letter.
constexpr std::string_view letter_scans_from_a =
    "\x1E\x30\x2E\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32"   // A to M
    "\x31\x18\x19\x10\x13\x1F\x14\x16\x2F\x11\x2D\x15\x2C";  // N to Z
static_assert(letter_scans_from_a.size() == 26);

// Ctrl with these physical keys gives the PC's codes whatever the layout puts on them.
constexpr PhysicalKey ctrl_physical_keys[] = {
    {"Digit2", 0x00}, {"Digit6", 0x1E}, {"Minus", 0x1F}, {"BracketLeft", 0x1B},
    {"BracketRight", 0x1D}, {"Backslash", 0x1C}, {"Space", 0x20},
};

template <class Row, std::size_t n>
const Row* find(const Row (&rows)[n], auto matches) {
  const Row* it = std::find_if(rows, rows + n, matches);
  return it == rows + n ? nullptr : it;
}

// The one code point of a `key` that is a character; nothing for a named key.
std::optional<char32_t> single_character(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (text.size() != length) return std::nullopt;
  if (length == 1) return char32_t(lead);
  char32_t value = lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) value = value << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
  return value;
}

// The letter A to Z of a letter key: the layout's Latin letter, else the physical key's.
std::optional<char> letter_of(const BrowserKey& event) {
  if (event.key.size() == 1 && std::isalpha(static_cast<unsigned char>(event.key[0])))
    return static_cast<char>(std::toupper(static_cast<unsigned char>(event.key[0])));
  if (event.code.size() == 4 && event.code.starts_with("Key") && event.code[3] >= 'A' &&
      event.code[3] <= 'Z')
    return event.code[3];
  return std::nullopt;
}

std::uint8_t letter_scan(char letter) {
  return static_cast<std::uint8_t>(letter_scans_from_a[static_cast<std::size_t>(letter - 'A')]);
}

// The scan code of the physical key, 0 where it is not known.
std::uint8_t scan_of(const BrowserKey& event) {
  if (event.code.size() == 4 && event.code.starts_with("Key") && event.code[3] >= 'A' &&
      event.code[3] <= 'Z')
    return letter_scan(event.code[3]);
  const PhysicalKey* key = find(physical_keys, [&](const PhysicalKey& k) { return k.code == event.code; });
  return key ? key->scan : 0;
}

// A character as typed: its code page 437 byte, or the refused key. Characters of the upper
// half carry no scan code: a typed 0xE0 with a scan code would read as a key of the grey
// cursor block.
Key typed(const BrowserKey& event, char32_t character) {
  const std::optional<std::uint8_t> byte = cp437_from_typed(character);
  if (!byte) return refused_key;
  return Key{*byte, *byte < 0x80 ? scan_of(event) : std::uint8_t{0}};
}

// Alt with a typewriter key: the PC's Alt code of a letter, a digit, minus or equals; the
// scan code of another typewriter key; nothing for the keypad (the PC composes a character
// from Alt and keypad digits, which a browser does not hand over).
std::optional<Key> alt_key(const BrowserKey& event) {
  if (event.code.starts_with("Numpad") || event.location == numpad_location) return std::nullopt;
  if (const auto letter = letter_of(event); letter && event.code.starts_with("Key"))
    return Key{0, letter_scan(*letter)};
  if (event.code == "Digit0") return Key{0, 0x81};
  if (event.code.size() == 6 && event.code.starts_with("Digit"))
    return Key{0, static_cast<std::uint8_t>(0x78 + event.code[5] - '1')};
  if (event.code == "Minus") return Key{0, 0x82};
  if (event.code == "Equal") return Key{0, 0x83};
  const PhysicalKey* key = find(physical_keys, [&](const PhysicalKey& k) { return k.code == event.code; });
  if (key && key->scan <= 0x39) return Key{0, key->scan};
  return std::nullopt;
}

// Ctrl with a typewriter key: a letter's control character, the PC's codes of Ctrl with 2, 6,
// minus, the brackets, the backslash and the space bar; nothing for the other keys, which
// the PC keyboard gives no code for.
std::optional<Key> ctrl_key(const BrowserKey& event) {
  if (const auto letter = letter_of(event))
    return Key{static_cast<std::uint8_t>(*letter - 'A' + 1), letter_scan(*letter)};
  const PhysicalKey* key = find(ctrl_physical_keys, [&](const PhysicalKey& k) { return k.code == event.code; });
  if (!key) return std::nullopt;
  const PhysicalKey* physical = find(physical_keys, [&](const PhysicalKey& k) { return k.code == event.code; });
  return Key{key->scan, physical->scan};
}

}  // namespace

std::optional<Key> pc_key(const BrowserKey& given) {
  BrowserKey event = given;
  if (event.code.empty() && event.key.size() == 1) event.code = code_for_character(event.key[0], event.location);
  if (event.meta) return std::nullopt;  // the system's and the browser's own shortcuts
  if (event.code == "Pause" || event.key == "Pause" || event.key == "Cancel")
    return event.ctrl ? std::optional<Key>{break_key} : std::nullopt;  // Ctrl-Break
  if (event.key == "PrintScreen")
    return event.ctrl ? std::optional<Key>{Key{0, 0x72}} : std::nullopt;  // Ctrl-PrtSc

  const std::optional<char32_t> character = single_character(event.key);
  const bool printable = character && *character >= 0x20 && *character != 0x7F;
  if (printable && (event.alt_graph || (event.ctrl && event.alt))) return typed(event, *character);

  if (!character) {
    const NamedKey* row = find(named_keys, [&](const NamedKey& k) { return k.name == event.key; });
    if (!row) return std::nullopt;  // Shift, Ctrl, Alt, the lock keys, dead keys, ...
    if (event.alt) return row->with_alt == none ? std::nullopt : std::optional<Key>{row->with_alt};
    if (event.ctrl) return row->with_ctrl;
    return event.shift ? row->with_shift : row->plain;
  }
  if (event.alt) return alt_key(event);
  if (event.ctrl) return ctrl_key(event);
  return typed(event, *character);
}

}  // namespace degcalc::platform::web
