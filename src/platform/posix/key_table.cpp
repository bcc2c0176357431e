// The key decoder's data: what xterm, VTE, kitty, alacritty, rxvt, st, mlterm, konsole, the
// Linux console, tmux and screen send for each key, in both keypad modes, as recorded from
// real key events (tests/emulators), and which PC key each one is.
#include "platform/posix/key_table.hpp"

#include <array>

namespace degcalc::platform::posix {
namespace {

using enum TerminalKey;
constexpr Introducer csi = Introducer::csi;
constexpr Introducer ss3 = Introducer::ss3;
constexpr Introducer lnx = Introducer::linux_function;
constexpr std::uint8_t none = 0;
constexpr std::uint8_t ctrl_shift = ctrl | shift;

constexpr SequenceForm forms[] = {
    // Cursor block: xterm, VTE, kitty, alacritty, tmux, screen, Linux (CSI 1;m X with modifiers);
    // SS3 in application cursor mode.
    {csi, 1, 'A', up, none},        {csi, 1, 'B', down, none},
    {csi, 1, 'C', right, none},     {csi, 1, 'D', left, none},
    {csi, 1, 'H', home, none},      {csi, 1, 'F', end, none},
    {csi, 1, 'E', centre, none},    {csi, 1, 'G', centre, none},
    {ss3, 1, 'A', up, none},        {ss3, 1, 'B', down, none},
    {ss3, 1, 'C', right, none},     {ss3, 1, 'D', left, none},
    {ss3, 1, 'H', home, none},      {ss3, 1, 'F', end, none},
    {ss3, 1, 'E', centre, none},
    // The numeric keypad in application keypad mode (rxvt, st, mlterm, xterm, the Linux
    // console): SS3 with the VT100 keypad's finals, read as the keys printed on the keypad's
    // lower half, which these terminals send with Num Lock off; mlterm adds SS3 0;m X.
    {ss3, 1, 'p', insert, none},    {ss3, 1, 'q', end, none},
    {ss3, 1, 'r', down, none},      {ss3, 1, 's', page_down, none},
    {ss3, 1, 't', left, none},      {ss3, 1, 'u', centre, none},
    {ss3, 1, 'v', right, none},     {ss3, 1, 'w', home, none},
    {ss3, 1, 'x', up, none},        {ss3, 1, 'y', page_up, none},
    {ss3, 1, 'n', del, none},
    // st with keypad transmit mode off: editing sequences of its own.
    {csi, no_parameter, 'P', del, none},     {csi, 2, 'K', del, shift},
    {csi, no_parameter, 'M', del, ctrl},     {csi, 4, 'h', insert, none},
    {csi, 4, 'l', insert, shift},            {csi, no_parameter, 'L', insert, ctrl},
    {csi, 2, 'J', home, shift},              {csi, no_parameter, 'K', end, shift},
    {csi, no_parameter, 'J', end, ctrl},
    // rxvt: Shift with lower-case finals, Ctrl through SS3.
    {csi, 1, 'a', up, shift},       {csi, 1, 'b', down, shift},
    {csi, 1, 'c', right, shift},    {csi, 1, 'd', left, shift},
    {ss3, 1, 'a', up, ctrl},        {ss3, 1, 'b', down, ctrl},
    {ss3, 1, 'c', right, ctrl},     {ss3, 1, 'd', left, ctrl},
    // Editing block: VT220 numbers (CSI n;m ~); 1 and 4 from the Linux console, tmux and
    // screen, 7 and 8 from rxvt.
    {csi, 1, '~', home, none},      {csi, 2, '~', insert, none},
    {csi, 3, '~', del, none},       {csi, 4, '~', end, none},
    {csi, 5, '~', page_up, none},   {csi, 6, '~', page_down, none},
    {csi, 7, '~', home, none},      {csi, 8, '~', end, none},
    // rxvt's editing block with Shift ($), Ctrl (^) and both (@).
    {csi, 2, '$', insert, shift},   {csi, 3, '$', del, shift},
    {csi, 5, '$', page_up, shift},  {csi, 6, '$', page_down, shift},
    {csi, 7, '$', home, shift},     {csi, 8, '$', end, shift},
    {csi, 2, '^', insert, ctrl},    {csi, 3, '^', del, ctrl},
    {csi, 5, '^', page_up, ctrl},   {csi, 6, '^', page_down, ctrl},
    {csi, 7, '^', home, ctrl},      {csi, 8, '^', end, ctrl},
    {csi, 2, '@', insert, ctrl_shift}, {csi, 3, '@', del, ctrl_shift},
    {csi, 5, '@', page_up, ctrl_shift}, {csi, 6, '@', page_down, ctrl_shift},
    {csi, 7, '@', home, ctrl_shift}, {csi, 8, '@', end, ctrl_shift},
    // F1 to F4: SS3 P..S (xterm, VTE, kitty, tmux), CSI 1;m P..S with modifiers, CSI 11~..14~
    // (rxvt, kitty's F3), the Linux console's ESC [ [ A..E for F1 to F5.
    {ss3, 1, 'P', f1, none},        {ss3, 1, 'Q', f2, none},
    {ss3, 1, 'R', f3, none},        {ss3, 1, 'S', f4, none},
    {csi, 1, 'P', f1, none},        {csi, 1, 'Q', f2, none},
    {csi, 1, 'R', f3, none},        {csi, 1, 'S', f4, none},
    {lnx, 1, 'A', f1, none},        {lnx, 1, 'B', f2, none},
    {lnx, 1, 'C', f3, none},        {lnx, 1, 'D', f4, none},
    {lnx, 1, 'E', f5, none},
    {csi, 11, '~', f1, none},       {csi, 12, '~', f2, none},
    {csi, 13, '~', f3, none},       {csi, 14, '~', f4, none},
    {csi, 15, '~', f5, none},       {csi, 17, '~', f6, none},
    {csi, 18, '~', f7, none},       {csi, 19, '~', f8, none},
    {csi, 20, '~', f9, none},       {csi, 21, '~', f10, none},
    {csi, 23, '~', f11, none},      {csi, 24, '~', f12, none},
    // rxvt and the Linux console number Shift-F3..F10 as F13..F20 (Shift-F1 and Shift-F2
    // arrive as F11 and F12 and cannot be told apart).
    {csi, 25, '~', f3, shift},      {csi, 26, '~', f4, shift},
    {csi, 28, '~', f5, shift},      {csi, 29, '~', f6, shift},
    {csi, 31, '~', f7, shift},      {csi, 32, '~', f8, shift},
    {csi, 33, '~', f9, shift},      {csi, 34, '~', f10, shift},
    // rxvt's Shift-F11 and F12, Ctrl-F1..F12 (^) and Ctrl-Shift (@, and ^ on F13..F20).
    {csi, 23, '$', f11, shift},     {csi, 24, '$', f12, shift},
    {csi, 11, '^', f1, ctrl},       {csi, 12, '^', f2, ctrl},
    {csi, 13, '^', f3, ctrl},       {csi, 14, '^', f4, ctrl},
    {csi, 15, '^', f5, ctrl},       {csi, 17, '^', f6, ctrl},
    {csi, 18, '^', f7, ctrl},       {csi, 19, '^', f8, ctrl},
    {csi, 20, '^', f9, ctrl},       {csi, 21, '^', f10, ctrl},
    {csi, 23, '^', f11, ctrl},      {csi, 24, '^', f12, ctrl},
    {csi, 25, '^', f3, ctrl_shift}, {csi, 26, '^', f4, ctrl_shift},
    {csi, 28, '^', f5, ctrl_shift}, {csi, 29, '^', f6, ctrl_shift},
    {csi, 31, '^', f7, ctrl_shift}, {csi, 32, '^', f8, ctrl_shift},
    {csi, 33, '^', f9, ctrl_shift}, {csi, 34, '^', f10, ctrl_shift},
    {csi, 23, '@', f11, ctrl_shift}, {csi, 24, '@', f12, ctrl_shift},
    // Shift-Tab everywhere; keypad Enter in application keypad mode.
    {csi, 1, 'Z', tab, shift},      {ss3, 1, 'M', enter, none},
};

// Scan codes of the PC keyboard (enhanced keyboard codes for the extended keys).
constexpr PcCodes codes[] = {
    //          plain         Shift         Ctrl          Alt
    {up,        {0, 0x48},    {0, 0x48},    {0, 0x8D},    {0, 0x98}},
    {down,      {0, 0x50},    {0, 0x50},    {0, 0x91},    {0, 0xA0}},
    {right,     {0, 0x4D},    {0, 0x4D},    {0, 0x74},    {0, 0x9D}},
    {left,      {0, 0x4B},    {0, 0x4B},    {0, 0x73},    {0, 0x9B}},
    {home,      {0, 0x47},    {0, 0x47},    {0, 0x77},    {0, 0x97}},
    {end,       {0, 0x4F},    {0, 0x4F},    {0, 0x75},    {0, 0x9F}},
    {page_up,   {0, 0x49},    {0, 0x49},    {0, 0x84},    {0, 0x99}},
    {page_down, {0, 0x51},    {0, 0x51},    {0, 0x76},    {0, 0xA1}},
    {insert,    {0, 0x52},    {0, 0x52},    {0, 0x92},    {0, 0xA2}},
    {del,       {0, 0x53},    {0, 0x53},    {0, 0x93},    {0, 0xA3}},
    {centre,    {0, 0x4C},    {0, 0x4C},    {0, 0x8F},    {0, 0x4C}},
    {f1,        {0, 0x3B},    {0, 0x54},    {0, 0x5E},    {0, 0x68}},
    {f2,        {0, 0x3C},    {0, 0x55},    {0, 0x5F},    {0, 0x69}},
    {f3,        {0, 0x3D},    {0, 0x56},    {0, 0x60},    {0, 0x6A}},
    {f4,        {0, 0x3E},    {0, 0x57},    {0, 0x61},    {0, 0x6B}},
    {f5,        {0, 0x3F},    {0, 0x58},    {0, 0x62},    {0, 0x6C}},
    {f6,        {0, 0x40},    {0, 0x59},    {0, 0x63},    {0, 0x6D}},
    {f7,        {0, 0x41},    {0, 0x5A},    {0, 0x64},    {0, 0x6E}},
    {f8,        {0, 0x42},    {0, 0x5B},    {0, 0x65},    {0, 0x6F}},
    {f9,        {0, 0x43},    {0, 0x5C},    {0, 0x66},    {0, 0x70}},
    {f10,       {0, 0x44},    {0, 0x5D},    {0, 0x67},    {0, 0x71}},
    {f11,       {0, 0x85},    {0, 0x87},    {0, 0x89},    {0, 0x8B}},
    {f12,       {0, 0x86},    {0, 0x88},    {0, 0x8A},    {0, 0x8C}},
    {tab,       {9, 0x0F},    {0, 0x0F},    {0, 0x94},    {0, 0xA5}},
    {enter,     {13, 0x1C},   {13, 0x1C},   {10, 0x1C},   {0, 0x1C}},
    {backspace, {8, 0x0E},    {8, 0x0E},    {127, 0x0E},  {0, 0x0E}},
    {escape,    {27, 0x01},   {27, 0x01},   {27, 0x01},   {0, 0x01}},
};

// The keypad's operators and its equals sign (on keypads that have one).
constexpr KeypadCharacter keypad[] = {
    {'j', {'*', 0x37}}, {'k', {'+', 0x4E}}, {'l', {',', 0x33}}, {'m', {'-', 0x4A}},
    {'o', {'/', 0x35}}, {'X', {'=', 0x0D}},
};

// The typewriter block of the US keyboard.
constexpr KeyCap caps[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},
    {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'}, {0x13, 'r', 'R'}, {0x14, 't', 'T'},
    {0x15, 'y', 'Y'}, {0x16, 'u', 'U'}, {0x17, 'i', 'I'}, {0x18, 'o', 'O'}, {0x19, 'p', 'P'},
    {0x1A, '[', '{'}, {0x1B, ']', '}'},
    {0x1E, 'a', 'A'}, {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'},
    {0x23, 'h', 'H'}, {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'},
    {0x28, '\'', '"'}, {0x29, '`', '~'}, {0x2B, '\\', '|'},
    {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'}, {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},
    {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'}, {0x34, '.', '>'}, {0x35, '/', '?'},
    {0x39, ' ', ' '},
};

constexpr bool codes_in_key_order() {
  for (std::size_t i = 0; i < std::size(codes); ++i)
    if (static_cast<std::size_t>(codes[i].key) != i) return false;
  return true;
}
static_assert(codes_in_key_order(), "pc_codes() indexes the table by key");

}  // namespace

std::span<const SequenceForm> sequence_forms() { return forms; }
const PcCodes& pc_codes(TerminalKey key) { return codes[static_cast<std::size_t>(key)]; }
std::span<const KeyCap> key_caps() { return caps; }
std::span<const KeypadCharacter> keypad_characters() { return keypad; }

}  // namespace degcalc::platform::posix
