// The key events' tables: the PC codes of the keys without a character, the Alt and Ctrl
// codes of the typewriter keys, and the keys that are no key of their own.
#include "platform/windows/key_events.hpp"

#include <algorithm>
#include <span>
#include <string_view>

#include "platform/cp437.hpp"

namespace degcalc::platform::windows {
namespace {

// Virtual keys, as the console API numbers them.
namespace vk {
constexpr std::uint16_t cancel = 0x03, menu = 0x12, snapshot = 0x2C;
constexpr std::uint16_t numpad0 = 0x60, numpad9 = 0x69;
constexpr std::uint16_t oem_plus = 0xBB, oem_minus = 0xBD;
}  // namespace vk

// A key whose codes do not depend on its character: found by virtual key, or by scan code
// when the console gives no virtual key.
struct KeyRow {
  std::uint16_t virtual_key;
  std::uint8_t scan;
  Key plain, with_shift, with_ctrl, with_alt;
};

constexpr Key none{0, 0};  // in with_alt: the key does nothing with Alt

constexpr KeyRow key_rows[] = {
    //  vk    scan   plain         Shift         Ctrl          Alt
    {0x26, 0x48, {0, 0x48},    {0, 0x48},    {0, 0x8D},    {0, 0x98}},    // Up
    {0x28, 0x50, {0, 0x50},    {0, 0x50},    {0, 0x91},    {0, 0xA0}},    // Down
    {0x27, 0x4D, {0, 0x4D},    {0, 0x4D},    {0, 0x74},    {0, 0x9D}},    // Right
    {0x25, 0x4B, {0, 0x4B},    {0, 0x4B},    {0, 0x73},    {0, 0x9B}},    // Left
    {0x24, 0x47, {0, 0x47},    {0, 0x47},    {0, 0x77},    {0, 0x97}},    // Home
    {0x23, 0x4F, {0, 0x4F},    {0, 0x4F},    {0, 0x75},    {0, 0x9F}},    // End
    {0x21, 0x49, {0, 0x49},    {0, 0x49},    {0, 0x84},    {0, 0x99}},    // PgUp
    {0x22, 0x51, {0, 0x51},    {0, 0x51},    {0, 0x76},    {0, 0xA1}},    // PgDn
    {0x2D, 0x52, {0, 0x52},    {0, 0x52},    {0, 0x92},    {0, 0xA2}},    // Ins
    {0x2E, 0x53, {0, 0x53},    {0, 0x53},    {0, 0x93},    {0, 0xA3}},    // Del
    {0x0C, 0x4C, {0, 0x4C},    {0, 0x4C},    {0, 0x8F},    none},         // keypad 5
    {0x70, 0x3B, {0, 0x3B},    {0, 0x54},    {0, 0x5E},    {0, 0x68}},    // F1
    {0x71, 0x3C, {0, 0x3C},    {0, 0x55},    {0, 0x5F},    {0, 0x69}},
    {0x72, 0x3D, {0, 0x3D},    {0, 0x56},    {0, 0x60},    {0, 0x6A}},
    {0x73, 0x3E, {0, 0x3E},    {0, 0x57},    {0, 0x61},    {0, 0x6B}},
    {0x74, 0x3F, {0, 0x3F},    {0, 0x58},    {0, 0x62},    {0, 0x6C}},
    {0x75, 0x40, {0, 0x40},    {0, 0x59},    {0, 0x63},    {0, 0x6D}},
    {0x76, 0x41, {0, 0x41},    {0, 0x5A},    {0, 0x64},    {0, 0x6E}},
    {0x77, 0x42, {0, 0x42},    {0, 0x5B},    {0, 0x65},    {0, 0x6F}},
    {0x78, 0x43, {0, 0x43},    {0, 0x5C},    {0, 0x66},    {0, 0x70}},
    {0x79, 0x44, {0, 0x44},    {0, 0x5D},    {0, 0x67},    {0, 0x71}},    // F10
    {0x7A, 0x57, {0, 0x85},    {0, 0x87},    {0, 0x89},    {0, 0x8B}},    // F11
    {0x7B, 0x58, {0, 0x86},    {0, 0x88},    {0, 0x8A},    {0, 0x8C}},    // F12
    {0x09, 0x0F, {9, 0x0F},    {0, 0x0F},    {0, 0x94},    {0, 0xA5}},    // Tab
    {0x0D, 0x1C, {13, 0x1C},   {13, 0x1C},   {10, 0x1C},   {0, 0x1C}},    // Enter
    {0x08, 0x0E, {8, 0x0E},    {8, 0x0E},    {127, 0x0E},  {0, 0x0E}},    // Backspace
    {0x1B, 0x01, {27, 0x01},   {27, 0x01},   {27, 0x01},   {0, 0x01}},    // Esc
};

// Keys that are no key of their own: Shift, Ctrl, Alt (either side), the lock keys, Pause,
// the Windows and menu keys, and Ctrl-Break's event (the control handler reports it).
constexpr std::uint16_t silent_keys[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x90, 0x91,
                                         0x5B, 0x5C, 0x5D, 0xA0, 0xA1, 0xA2, 0xA3,
                                         0xA4, 0xA5, vk::cancel};

// The scan codes of the letter keys of the PC keyboard, by letter.
constexpr std::string_view letter_scans_from_a =
    "\x1E\x30\x2E\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32"   // A to M
    "\x31\x18\x19\x10\x13\x1F\x14\x16\x2F\x11\x2D\x15\x2C";  // N to Z
static_assert(letter_scans_from_a.size() == 26);

bool is_letter(std::uint16_t key) { return key >= 'A' && key <= 'Z'; }
bool is_digit(std::uint16_t key) { return key >= '0' && key <= '9'; }
std::uint8_t letter_scan(std::uint16_t key) {
  return static_cast<std::uint8_t>(letter_scans_from_a[key - 'A']);
}

// Alt with a typewriter key: the PC's Alt code by virtual key; Alt with other typewriter
// keys gives their scan code (no key of the Key table), everything else nothing.
std::optional<Key> alt_key(const KeyEvent& event) {
  const std::uint16_t key = event.virtual_key;
  if (key >= vk::numpad0 && key <= vk::numpad9) return std::nullopt;  // being composed
  if (is_letter(key)) return Key{0, letter_scan(key)};
  if (key == '0') return Key{0, 0x81};
  if (is_digit(key)) return Key{0, static_cast<std::uint8_t>(0x78 + key - '1')};
  if (key == vk::oem_minus) return Key{0, 0x82};
  if (key == vk::oem_plus) return Key{0, 0x83};
  if (event.scan_code >= 0x02 && event.scan_code <= 0x39) return Key{0, static_cast<std::uint8_t>(event.scan_code)};
  return std::nullopt;
}

// A character as typed: its code page 437 byte, or the refused key. Control characters
// come as they are (a pasted tab, a Ctrl-C that a console reports without its Ctrl).
std::optional<Key> typed(char16_t character, std::uint16_t scan) {
  if (character >= 0xDC00 && character <= 0xDFFF) return std::nullopt;  // second half
  if (character >= 0xD800 && character <= 0xDBFF) return refused_key;  // not in code page 437
  if (character < 0x20 || character == 0x7F)
    return Key{static_cast<std::uint8_t>(character), static_cast<std::uint8_t>(scan & 0xFF)};
  const std::optional<std::uint8_t> byte = cp437_from_typed(character);
  if (!byte) return refused_key;
  // Characters of the upper half carry no scan code: a typed 0xE0 with a scan code would
  // read as a key of the grey cursor block.
  return Key{*byte, *byte < 0x80 && scan < 0x80 ? static_cast<std::uint8_t>(scan) : std::uint8_t{0}};
}

// Ctrl with a typewriter key: the control character of a letter, and the PC's Ctrl-2,
// Ctrl-6 and Ctrl-minus, whatever character the keyboard layout gives; other keys by their
// control character.
std::optional<Key> ctrl_key(const KeyEvent& event) {
  const std::uint16_t key = event.virtual_key;
  if (is_letter(key)) return Key{static_cast<std::uint8_t>(key - 'A' + 1), letter_scan(key)};
  if (key == '2') return Key{0, 0x03};
  if (key == '6') return Key{0x1E, 0x07};
  if (key == vk::oem_minus) return Key{0x1F, 0x0C};
  if (event.character == 0) return std::nullopt;
  return typed(event.character, event.scan_code);
}

const KeyRow* find_row(const KeyEvent& event) {
  const std::span<const KeyRow> rows = key_rows;
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const KeyRow& row) {
    return event.virtual_key != 0 ? row.virtual_key == event.virtual_key
                                  : event.character == 0 && row.scan == event.scan_code;
  });
  return it == rows.end() ? nullptr : &*it;
}

}  // namespace

std::optional<Key> pc_key(const KeyEvent& event) {
  // Alt with keypad digits: the console hands the composed character over as Alt goes up.
  if (!event.key_down)
    return event.virtual_key == vk::menu && event.character != 0
               ? typed(event.character, 0)
               : std::nullopt;
  if (std::find(std::begin(silent_keys), std::end(silent_keys), event.virtual_key) !=
      std::end(silent_keys))
    return std::nullopt;

  const bool ctrl = (event.control_state & (control::left_ctrl | control::right_ctrl)) != 0;
  const bool alt = (event.control_state & (control::left_alt | control::right_alt)) != 0;
  const bool shift = (event.control_state & control::shift) != 0;

  // AltGr reaches the console as Ctrl with Alt; a printable character with both is typed.
  if (ctrl && alt && event.character >= 0x20 && event.character != 0x7F)
    return typed(event.character, 0);
  if (event.virtual_key == vk::snapshot)
    return ctrl ? std::optional<Key>{Key{0, 0x72}} : std::nullopt;  // Ctrl-PrtSc

  if (const KeyRow* row = find_row(event)) {
    if (alt) return row->with_alt == none ? std::nullopt : std::optional<Key>{row->with_alt};
    if (ctrl) return row->with_ctrl;
    return shift ? row->with_shift : row->plain;
  }
  if (alt) return alt_key(event);
  if (ctrl) return ctrl_key(event);
  if (event.character != 0) return typed(event.character, event.scan_code);
  return std::nullopt;
}

}  // namespace degcalc::platform::windows
