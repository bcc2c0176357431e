// The key decoder against what each terminal family sends for the keys of the PC keyboard.
#include "platform/posix/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace degcalc::platform::posix {
namespace {

// Runs tables of terminal byte sequences through decode_key and compares the status, the bytes
// consumed and the key. Rows of Sent go through expect_keys and decode_all, which treat each
// string as one finished key; rows of Timed call the decoder directly, since for them the answer
// depends on whether more bytes may follow. The last test consumes a buffer key by key, as an
// input loop would. A key is a character and a scan code: character 0 marks a key that types
// nothing, and code 0 goes with characters outside ASCII.
struct Sent {
  const char* family;
  std::string bytes;
  Key key;
};

// Makes failure messages readable, since the sequences hold escape and control bytes that would
// act on the terminal showing them.
std::string hex(const std::string& bytes) {
  std::string text;
  // Two hex digits, the space and the terminating null.
  char digits[4];
  // Unsigned, because a negative char would be sign-extended in the call and bytes from 0x80 up
  // would print as a cut-off run of F's.
  for (unsigned char b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X ", b);
    text += digits;
  }
  return text;
}

// Decodes a complete key as a read delivers it: no further bytes are coming after it.
Decoded decode_all(const std::string& bytes, InputEncoding encoding = InputEncoding::utf8) {
  const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  // Asked first as if more could follow, so a key that is complete in itself is found without
  // waiting. Only an incomplete answer is asked again with no more to come: a lone \x1b waits at
  // first, then becomes Esc.
  Decoded d = decode_key(span, true, encoding);
  if (d.status == Decoded::incomplete) d = decode_key(span, false, encoding);
  return d;
}

void expect_keys(const std::vector<Sent>& table, InputEncoding encoding = InputEncoding::utf8) {
  for (const Sent& s : table) {
    const Decoded d = decode_all(s.bytes, encoding);
    EXPECT_EQ(d.status, Decoded::found) << s.family << ": " << hex(s.bytes);
    // The whole string must be consumed. Were a sequence recognised one byte short, its last byte
    // would be decoded next as a typed character.
    EXPECT_EQ(d.length, s.bytes.size()) << s.family << ": " << hex(s.bytes);
    EXPECT_EQ(d.key.character, s.key.character) << s.family << ": " << hex(s.bytes);
    EXPECT_EQ(d.key.code, s.key.code) << s.family << ": " << hex(s.bytes);
  }
}

TEST(KeyDecoder, XtermVteKittyAlacritty) {
  // The second parameter is the modifier: 2 is Shift, 3 Alt, 5 Ctrl, 6 Ctrl-Shift, 7 Ctrl-Alt.
  // Where two are held, Alt wins over Ctrl and Ctrl over Shift, so 1;7D gives the Alt code 0x9B
  // and 1;6D the Ctrl code 0x73; Shift alone leaves an arrow as it is. The final byte decides what
  // the first number means: 13~ is F3, while 13;5u is the Enter character with Ctrl. In the u form
  // 99;5u is 'c' with Ctrl, 99 & 0x1F = 3.
  expect_keys({
      {"xterm", "\x1b[A", {0, 0x48}},        {"xterm", "\x1b[B", {0, 0x50}},
      {"xterm", "\x1b[C", {0, 0x4D}},        {"xterm", "\x1b[D", {0, 0x4B}},
      {"xterm", "\x1b[H", {0, 0x47}},        {"xterm", "\x1b[F", {0, 0x4F}},
      {"xterm app", "\x1bOA", {0, 0x48}},    {"xterm app", "\x1bOD", {0, 0x4B}},
      {"vte app", "\x1bOH", {0, 0x47}},      {"vte app", "\x1bOF", {0, 0x4F}},
      {"xterm", "\x1b[1;5D", {0, 0x73}},     {"xterm", "\x1b[1;5C", {0, 0x74}},
      {"xterm", "\x1b[1;5F", {0, 0x75}},     {"xterm", "\x1b[1;5H", {0, 0x77}},
      {"xterm", "\x1b[1;5A", {0, 0x8D}},     {"xterm", "\x1b[1;5B", {0, 0x91}},
      {"xterm", "\x1b[1;3D", {0, 0x9B}},     {"xterm", "\x1b[1;2A", {0, 0x48}},
      {"xterm Ctrl-Shift", "\x1b[1;6D", {0, 0x73}},
      {"xterm Ctrl-Alt", "\x1b[1;7D", {0, 0x9B}},
      {"xterm", "\x1b[2~", {0, 0x52}},       {"xterm", "\x1b[3~", {0, 0x53}},
      {"xterm", "\x1b[5~", {0, 0x49}},       {"xterm", "\x1b[6~", {0, 0x51}},
      {"xterm", "\x1b[5;5~", {0, 0x84}},     {"xterm", "\x1b[6;5~", {0, 0x76}},
      {"xterm", "\x1b[3;5~", {0, 0x93}},
      {"xterm", "\x1bOP", {0, 0x3B}},        {"xterm", "\x1bOQ", {0, 0x3C}},
      {"xterm", "\x1bOR", {0, 0x3D}},        {"xterm", "\x1bOS", {0, 0x3E}},
      {"xterm", "\x1b[15~", {0, 0x3F}},      {"xterm", "\x1b[17~", {0, 0x40}},
      {"xterm", "\x1b[18~", {0, 0x41}},      {"xterm", "\x1b[19~", {0, 0x42}},
      {"xterm", "\x1b[20~", {0, 0x43}},      {"xterm", "\x1b[21~", {0, 0x44}},
      {"xterm", "\x1b[23~", {0, 0x85}},      {"xterm", "\x1b[24~", {0, 0x86}},
      {"xterm", "\x1b[1;2P", {0, 0x54}},     {"xterm", "\x1b[1;5P", {0, 0x5E}},
      {"xterm", "\x1b[1;3S", {0, 0x6B}},     {"xterm", "\x1b[15;5~", {0, 0x62}},
      {"xterm", "\x1b[21;3~", {0, 0x71}},    {"xterm", "\x1b[23;2~", {0, 0x87}},
      {"xterm", "\x1b[24;5~", {0, 0x8A}},    {"xterm", "\x1b[24;3~", {0, 0x8C}},
      {"xterm", "\x1b[21;2~", {0, 0x5D}},    {"xterm", "\x1b[Z", {0, 0x0F}},
      {"konsole SS3 modifier", "\x1bO2P", {0, 0x54}},
      {"xterm modifyOtherKeys", "\x1b[27;5;13~", {10, 0x1C}},
      {"xterm modifyOtherKeys", "\x1b[27;2;9~", {0, 0x0F}},
      {"kitty", "\x1b[13~", {0, 0x3D}},      {"kitty", "\x1b[99;5u", {3, 0x2E}},
      {"kitty", "\x1b[127;5u", {127, 0x0E}}, {"kitty", "\x1b[13;5u", {10, 0x1C}},
      {"kitty", "\x1b[97;3u", {0, 0x1E}},    {"kitty", "\x1b[9;2u", {0, 0x0F}},
      {"kitty", "\x1b[27u", {27, 0x01}},     {"kitty", "\x1b[233u", {0x82, 0}},
  });
}

TEST(KeyDecoder, Rxvt) {
  // Here the final byte carries the modifier: ~ is none, $ Shift, ^ Ctrl and @ both, which counts
  // as Ctrl (24^ and 24@ both give 0x8A). Lower-case arrow finals depend on the introducer: \x1b[a
  // is Shift-Up and gives plain Up, \x1bOa is Ctrl-Up. An extra leading escape means Alt, so the
  // decoder must not take the first of the two as the Esc key.
  expect_keys({
      {"rxvt", "\x1b[7~", {0, 0x47}},    {"rxvt", "\x1b[8~", {0, 0x4F}},
      {"rxvt", "\x1b[11~", {0, 0x3B}},   {"rxvt", "\x1b[12~", {0, 0x3C}},
      {"rxvt", "\x1b[13~", {0, 0x3D}},   {"rxvt", "\x1b[14~", {0, 0x3E}},
      {"rxvt", "\x1b[a", {0, 0x48}},     {"rxvt", "\x1b[d", {0, 0x4B}},
      {"rxvt", "\x1bOd", {0, 0x73}},     {"rxvt", "\x1bOc", {0, 0x74}},
      {"rxvt", "\x1bOa", {0, 0x8D}},     {"rxvt", "\x1bOb", {0, 0x91}},
      {"rxvt", "\x1b[8^", {0, 0x75}},    {"rxvt", "\x1b[7^", {0, 0x77}},
      {"rxvt", "\x1b[5^", {0, 0x84}},    {"rxvt", "\x1b[6^", {0, 0x76}},
      {"rxvt", "\x1b[2$", {0, 0x52}},    {"rxvt", "\x1b[3$", {0, 0x53}},
      {"rxvt", "\x1b[11^", {0, 0x5E}},   {"rxvt", "\x1b[21^", {0, 0x67}},
      {"rxvt", "\x1b[25~", {0, 0x56}},   {"rxvt", "\x1b[34~", {0, 0x5D}},
      {"rxvt", "\x1b[23$", {0, 0x87}},   {"rxvt", "\x1b[24$", {0, 0x88}},
      {"rxvt", "\x1b[24^", {0, 0x8A}},   {"rxvt", "\x1b[24@", {0, 0x8A}},
      {"rxvt", "\x1b[25^", {0, 0x60}},   {"rxvt Alt", "\x1b\x1b[A", {0, 0x98}},
      {"rxvt Alt", "\x1b\x1b[5~", {0, 0x99}},
      {"rxvt Shift-F1 arrives as F11", "\x1b[23~", {0, 0x85}},
      {"rxvt Shift-Up", "\x1b[a", {0, 0x48}}, {"rxvt Ctrl-Del", "\x1b[3^", {0, 0x93}},
  });
}

// st sends editing sequences of its own while keypad transmit mode is off, the VT220 ones
// while it is on.
TEST(KeyDecoder, St) {
  // The same final means different keys with different parameters, so neither can be judged alone:
  // \x1b[K is Shift-End but \x1b[2K is Shift-Del, and \x1b[J is Ctrl-End but \x1b[2J is
  // Shift-Home. A bare \x1b[P is Delete, whereas 1;2P stays Shift-F1.
  expect_keys({
      {"st", "\x1b[P", {0, 0x53}},          {"st Shift-Del", "\x1b[2K", {0, 0x53}},
      {"st Ctrl-Del", "\x1b[M", {0, 0x93}},  {"st", "\x1b[4h", {0, 0x52}},
      {"st Shift-Ins", "\x1b[4l", {0, 0x52}}, {"st Ctrl-Ins", "\x1b[L", {0, 0x92}},
      {"st Shift-Home", "\x1b[2J", {0, 0x47}}, {"st Shift-End", "\x1b[K", {0, 0x4F}},
      {"st Ctrl-End", "\x1b[J", {0, 0x75}},  {"st", "\x1b[H", {0, 0x47}},
      {"st", "\x1b[4~", {0, 0x4F}},          {"st keypad", "\x1b[1~", {0, 0x47}},
      {"st keypad", "\x1b[3~", {0, 0x53}},   {"st keypad", "\x1b[2~", {0, 0x52}},
      {"st keypad Ctrl-End", "\x1b[1;5F", {0, 0x75}},
      {"st keypad Shift-Del", "\x1b[3;2~", {0, 0x53}},
      {"Shift-F1 is not st's Delete", "\x1b[1;2P", {0, 0x54}},
  });
}

// Application keypad mode: the keypad's keys as SS3 with the VT100 keypad's finals.
TEST(KeyDecoder, ApplicationKeypad) {
  // Digit keys come out as the editing keys printed on them, with character 0, while the operators
  // keep their character. With mlterm the modifier is the second parameter, after a 0 that names
  // no key. Enter is the one key here whose character changes with the modifier: 13 plain or with
  // Shift, 10 with Ctrl, 0 with Alt.
  expect_keys({
      {"rxvt st mlterm", "\x1bOp", {0, 0x52}}, {"rxvt st mlterm", "\x1bOq", {0, 0x4F}},
      {"rxvt st mlterm", "\x1bOr", {0, 0x50}}, {"rxvt st mlterm", "\x1bOs", {0, 0x51}},
      {"rxvt st mlterm", "\x1bOt", {0, 0x4B}}, {"rxvt st mlterm", "\x1bOu", {0, 0x4C}},
      {"rxvt st mlterm", "\x1bOv", {0, 0x4D}}, {"rxvt st mlterm", "\x1bOw", {0, 0x47}},
      {"rxvt st mlterm", "\x1bOx", {0, 0x48}}, {"rxvt st mlterm", "\x1bOy", {0, 0x49}},
      {"rxvt st mlterm", "\x1bOn", {0, 0x53}},
      {"mlterm Ctrl", "\x1bO0;5t", {0, 0x73}},   {"mlterm Ctrl", "\x1bO0;5v", {0, 0x74}},
      {"mlterm Ctrl", "\x1bO0;5q", {0, 0x75}},   {"mlterm Shift", "\x1bO0;2w", {0, 0x47}},
      {"mlterm Alt", "\x1bO0;3x", {0, 0x98}},
      {"rxvt Alt", "\x1b\x1bOt", {0, 0x9B}},
      {"keypad plus", "\x1bOk", {'+', 0x4E}},    {"keypad minus", "\x1bOm", {'-', 0x4A}},
      {"keypad times", "\x1bOj", {'*', 0x37}},   {"keypad divide", "\x1bOo", {'/', 0x35}},
      {"xterm vte tmux screen Enter", "\x1bOM", {13, 0x1C}},
      {"xterm vte tmux Shift-Enter", "\x1bO2M", {13, 0x1C}},
      {"xterm vte tmux Ctrl-Enter", "\x1bO5M", {10, 0x1C}},
      {"xterm vte tmux Alt-Enter", "\x1bO3M", {0, 0x1C}},
      {"xterm vte centre", "\x1bOE", {0, 0x4C}},  {"xterm centre", "\x1b[E", {0, 0x4C}},
      {"xterm Ctrl centre", "\x1b[1;5E", {0, 0x8F}},
  });
}

// konsole puts the modifier of F1 to F4 straight after SS3.
TEST(KeyDecoder, Konsole) {
  // The digit after SS3 uses the same numbering as the CSI modifier: \x1bO5P is Ctrl-F1, just as
  // \x1b[1;5P is.
  expect_keys({
      {"konsole Ctrl-F1", "\x1bO5P", {0, 0x5E}}, {"konsole Alt-F1", "\x1bO3P", {0, 0x68}},
      {"konsole Shift-F2", "\x1bO2Q", {0, 0x55}}, {"konsole Alt-F4", "\x1bO3S", {0, 0x6B}},
      {"konsole Shift-Enter", "\x1bOM", {13, 0x1C}},
      {"konsole Ctrl-Left", "\x1b[1;5D", {0, 0x73}},
  });
}

TEST(KeyDecoder, LinuxConsoleTmuxScreen) {
  // The console's F1 to F5 have a second bracket, which is itself in the range of CSI final bytes.
  // Ending the sequence there would consume three bytes and leave the A of \x1b[[A to be typed as
  // a letter.
  expect_keys({
      {"linux", "\x1b[[A", {0, 0x3B}},   {"linux", "\x1b[[B", {0, 0x3C}},
      {"linux", "\x1b[[C", {0, 0x3D}},   {"linux", "\x1b[[D", {0, 0x3E}},
      {"linux", "\x1b[[E", {0, 0x3F}},   {"linux", "\x1b[1~", {0, 0x47}},
      {"linux", "\x1b[4~", {0, 0x4F}},   {"linux", "\x1b[G", {0, 0x4C}},
      {"linux", "\x1b[17~", {0, 0x40}},  {"linux", "\x1b[28~", {0, 0x58}},
      {"tmux", "\x1b[1~", {0, 0x47}},    {"tmux", "\x1b[4~", {0, 0x4F}},
      {"tmux", "\x1bOA", {0, 0x48}},     {"tmux", "\x1b[1;5D", {0, 0x73}},
      {"tmux", "\x1b[1;5C", {0, 0x74}},  {"tmux", "\x1b[4;5~", {0, 0x75}},
      {"screen", "\x1bOP", {0, 0x3B}},   {"screen", "\x1b[3~", {0, 0x53}},
      {"screen", "\x1bOM", {13, 0x1C}},
  });
}

TEST(KeyDecoder, ControlBytesAndTypewriterKeys) {
  // Some literals are split because a hex escape takes in every hex digit after it: "\x1ba" would
  // be one oversized escape, while "\x1bz" needs no split. Ctrl-2 is built with a count, since a
  // string made from "\0" would be empty. Bytes that two keys could send go to the editing key:
  // 0x08 is Backspace and 0x0A is Ctrl-Enter, each with that key's scan code. With Alt the
  // character becomes 0 and only the scan code tells the key, so Alt-a and Alt-Shift-a are the
  // same.
  expect_keys({
      {"backspace as DEL", "\x7f", {8, 0x0E}},  {"backspace as BS", "\x08", {8, 0x0E}},
      {"enter", "\r", {13, 0x1C}},              {"ctrl-enter", "\n", {10, 0x1C}},
      {"tab", "\t", {9, 0x0F}},                 {"ctrl-c", "\x03", {3, 0x2E}},
      {"ctrl-t", "\x14", {20, 0x14}},           {"ctrl-a", "\x01", {1, 0x1E}},
      {"ctrl-z", "\x1a", {26, 0x2C}},           {"ctrl-r", "\x12", {18, 0x13}},
      {"ctrl-k", "\x0b", {11, 0x25}},           {"ctrl-n", "\x0e", {14, 0x31}},
      {"ctrl-backslash", "\x1c", {28, 0x2B}},   {"ctrl-]", "\x1d", {29, 0x1B}},
      {"ctrl-^", "\x1e", {30, 0x07}},           {"ctrl-_", "\x1f", {31, 0x0C}},
      {"ctrl-2", std::string(1, '\0'), {0, 0x03}},
      {"letter", "a", {'a', 0x1E}},             {"shifted letter", "A", {'A', 0x1E}},
      {"digit", "5", {'5', 0x06}},              {"space", " ", {' ', 0x39}},
      {"full stop", ".", {'.', 0x34}},          {"minus", "-", {'-', 0x0C}},
      {"alt-a", "\x1b" "a", {0, 0x1E}},         {"alt-z", "\x1bz", {0, 0x2C}},
      {"alt-shift-a", "\x1b" "A", {0, 0x1E}},   {"alt-1", "\x1b" "1", {0, 0x78}},
      {"alt-0", "\x1b" "0", {0, 0x81}},         {"alt-minus", "\x1b-", {0, 0x82}},
      {"alt-equals", "\x1b=", {0, 0x83}},       {"alt-backspace", "\x1b\x7f", {0, 0x0E}},
      {"alt-enter", "\x1b\r", {0, 0x1C}},       {"alt-comma", "\x1b,", {0, 0x33}},
      {"alt-esc", "\x1b\x1b", {0, 0x01}},
  });
}

TEST(KeyDecoder, TypedCharactersBecomeTheirCodePageByte) {
  // A refused character still counts as found and is consumed whole, all four bytes of the emoji
  // for instance, so that no continuation byte is left over to be refused a second time.
  expect_keys({
      {"é", "é", {0x82, 0}},   {"É", "É", {0x90, 0}},   {"ñ", "ñ", {0xA4, 0}},
      {"á", "á", {0xA0, 0}},   {"²", "²", {0xFD, 0}},   {"⌂", "⌂", {0x7F, 0}},
      {"ß", "ß", {0xE1, 0}},   {"β", "β", {0xE1, 0}},   {"nbsp", "\u00a0", {0xFF, 0}},
      {"░", "░", {0xB0, 0}},   {"£", "£", {0x9C, 0}},   {"½", "½", {0xAB, 0}},
      // Not in code page 437, or glyphs of control bytes that would act as editing keys:
      // refused with a beep.
      {"euro", "€", refused_key},  {"smiley", "☺", refused_key},
      {"note", "♪", refused_key},  {"emoji", "😀", refused_key},
  });
  // The same bytes would be unfinished or broken sequences in UTF-8; as Latin-1 each is a whole
  // character, 0xE9 being é and so 0x82.
  expect_keys({{"latin-1 é", "\xE9", {0x82, 0}}, {"latin-1 nbsp", "\xA0", {0xFF, 0}},
               {"latin-1 ñ", "\xF1", {0xA4, 0}}},
              InputEncoding::latin1);
}

// One call of the decoder with its expected answer. The length is compared unless the status is
// incomplete, and the key only when one was found.
struct Timed {
  const char* what;
  std::string bytes;
  bool more;
  Decoded::Status status;
  std::size_t length;
  Key key;
};

TEST(KeyDecoder, WaitsForTheRestOnlyWhileMoreMayCome) {
  // What runs out of time is settled by its bytes: \x1b[ turns into Alt-[, but \x1b[1;5 can be no
  // key and is dropped whole, so that its digits are not typed. Broken UTF-8 gives up one byte
  // only: after \xC3( the bracket is still there to decode. Reports from the terminal are consumed
  // with no key. In the mode report the $ must not end the sequence as it does in rxvt's \x1b[2$,
  // or the length would be 10 instead of 11 and a y would be typed.
  const std::vector<Timed> table = {
      {"esc waits", "\x1b", true, Decoded::incomplete, 0, {}},
      {"esc alone", "\x1b", false, Decoded::found, 1, {27, 0x01}},
      {"csi waits", "\x1b[", true, Decoded::incomplete, 0, {}},
      {"esc [ alone is alt-[", "\x1b[", false, Decoded::found, 2, {0, 0x1A}},
      {"esc O alone is alt-O", "\x1bO", false, Decoded::found, 2, {0, 0x18}},
      {"cut-off sequence waits", "\x1b[1;5", true, Decoded::incomplete, 0, {}},
      {"cut-off sequence dropped", "\x1b[1;5", false, Decoded::nothing, 5, {}},
      {"cut-off utf-8 waits", "\xC3", true, Decoded::incomplete, 0, {}},
      {"cut-off utf-8 refused", "\xC3", false, Decoded::found, 1, refused_key},
      {"esc esc waits", "\x1b\x1b", true, Decoded::incomplete, 0, {}},
      {"key then more", "\x1b[Ax", true, Decoded::found, 3, {0, 0x48}},
      {"esc then a key at once is alt", "\x1bx", true, Decoded::found, 2, {0, 0x2D}},
      {"stray continuation byte", "\x80" "a", true, Decoded::found, 1, refused_key},
      {"bad second byte", "\xC3(", true, Decoded::found, 1, refused_key},
      {"device attributes reply", "\x1b[?1;2c", true, Decoded::nothing, 7, {}},
      {"late cursor report", "\x1b[12;40R", true, Decoded::nothing, 8, {}},
      {"late mode report", "\x1b[?1036;2$y", true, Decoded::nothing, 11, {}},
      {"paste start", "\x1b[200~", true, Decoded::nothing, 6, {}},
      {"focus in", "\x1b[I", true, Decoded::nothing, 3, {}},
      {"latin-1 C1 control", "\x85", true, Decoded::nothing, 1, {}},
      // xterm's Alt sets the eighth bit: with Tab and Esc that is a C1 control, no character.
      {"xterm Alt-Tab", "\xC2\x89", true, Decoded::nothing, 2, {}},
      {"xterm Alt-Esc", "\xC2\x9B", true, Decoded::nothing, 2, {}},
      {"xterm Alt-a types the letter it makes", "\xC3\xA1", true, Decoded::found, 2, {0xA0, 0}},
  };
  for (const Timed& t : table) {
    // The row's label picks the encoding, so renaming a row can change what it tests.
    const auto encoding = std::string(t.what).starts_with("latin-1") ? InputEncoding::latin1
                                                                      : InputEncoding::utf8;
    const Decoded d = decode_key(std::span(reinterpret_cast<const std::uint8_t*>(t.bytes.data()),
                                           t.bytes.size()),
                                 t.more, encoding);
    EXPECT_EQ(d.status, t.status) << t.what;
    // Nothing is consumed while waiting, so the zero lengths in those rows are not compared.
    if (d.status == Decoded::incomplete) continue;
    // Checked for dropped input as well, because a caller has to skip exactly these bytes.
    EXPECT_EQ(d.length, t.length) << t.what;
    if (d.status == Decoded::found) {
      EXPECT_EQ(d.key, t.key) << t.what;
    }
  }
}

// A paste of several keys in one read decodes into the same keys as one at a time.
TEST(KeyDecoder, KeysInOneReadComeOutInOrder) {
  // Fifteen bytes for seven keys: sequences of one to four bytes, with a two-byte é in the middle,
  // so one wrong length would shift everything after it.
  const std::string typed = "4\x1b[D\x1b[3~é\x7f\x1bOP\r";
  const std::vector<Key> expected = {{'4', 0x05}, {0, 0x4B}, {0, 0x53}, {0x82, 0},
                                     {8, 0x0E},   {0, 0x3B}, {13, 0x1C}};
  std::vector<Key> keys;
  std::span<const std::uint8_t> rest(reinterpret_cast<const std::uint8_t*>(typed.data()),
                                     typed.size());
  while (!rest.empty()) {
    // More input is always said to be possible, even at the last byte; the string therefore ends
    // in \r, which is complete in itself, and not in an escape.
    const Decoded d = decode_key(rest, true);
    // Has to leave the test at once: an unfinished key that consumed nothing would keep the loop
    // on the same bytes for ever.
    ASSERT_NE(d.status, Decoded::incomplete);
    if (d.status == Decoded::found) keys.push_back(d.key);
    // Advances for dropped input too; the loop ends only because each answer consumes at least one
    // byte.
    rest = rest.subspan(d.length);
  }
  EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace degcalc::platform::posix
