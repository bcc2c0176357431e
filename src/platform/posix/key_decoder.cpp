// The key decoder: control bytes, characters (UTF-8 or one byte each), Alt as an ESC prefix,
// and CSI / SS3 sequences looked up in the key table with their modifier parameter.
#include "platform/posix/key_decoder.hpp"

#include <array>
#include <optional>

#include "platform/cp437.hpp"
#include "platform/posix/key_table.hpp"

namespace degcalc::platform::posix {
namespace {

constexpr std::uint8_t esc = 0x1B;
constexpr std::size_t longest_sequence = 64;  // longer ones are garbage and are dropped
constexpr int largest_parameter = 100000;      // a larger number in a sequence is garbage
constexpr std::uint8_t alt_digit_offset = 0x76;  // Alt-1 is 0x78, the 1 key's scan code is 2

Decoded key_of(Key key, std::size_t length) { return {Decoded::found, length, key}; }
Decoded nothing_of(std::size_t length) { return {Decoded::nothing, length, {}}; }
Decoded incomplete() { return {Decoded::incomplete, 0, {}}; }

const KeyCap* cap_of(char c) {
  for (const KeyCap& cap : key_caps())
    if (cap.plain == c || cap.shifted == c) return &cap;
  return nullptr;
}

std::uint8_t scan_of(char c) {
  const KeyCap* cap = cap_of(c);
  return cap ? cap->scan : 0;
}

// The PC key of a control byte (0x00..0x1F, 0x7F) typed alone.
Key control_key(std::uint8_t byte) {
  switch (byte) {
    case 0x00: return refused_key;  // Ctrl-2, Ctrl-@, Ctrl-Space
    case 0x08:
    case 0x7F: return pc_codes(TerminalKey::backspace).plain;
    case 0x09: return pc_codes(TerminalKey::tab).plain;
    case 0x0A: return pc_codes(TerminalKey::enter).with_ctrl;
    case 0x0D: return pc_codes(TerminalKey::enter).plain;
    case 0x1B: return pc_codes(TerminalKey::escape).plain;
    case 0x1C: return {0x1C, scan_of('\\')};
    case 0x1D: return {0x1D, scan_of(']')};
    case 0x1E: return {0x1E, scan_of('6')};
    case 0x1F: return {0x1F, scan_of('-')};
    default: return {byte, scan_of(static_cast<char>('a' + byte - 1))};  // Ctrl-A..Ctrl-Z
  }
}

// The PC key of Alt with a printable ASCII character, if the PC has one.
std::optional<Key> alt_printable(char c) {
  if (c == ' ') return Key{0x20, 0x39};
  const KeyCap* cap = cap_of(c);
  if (!cap) return std::nullopt;
  if (cap->scan >= 0x02 && cap->scan <= 0x0D)
    return Key{0, static_cast<std::uint8_t>(cap->scan + alt_digit_offset)};
  return Key{0, cap->scan};
}

// The PC key of Alt with a control byte.
std::optional<Key> alt_control(std::uint8_t byte) {
  switch (byte) {
    case 0x08:
    case 0x7F: return pc_codes(TerminalKey::backspace).with_alt;
    case 0x09: return pc_codes(TerminalKey::tab).with_alt;
    case 0x0D: return pc_codes(TerminalKey::enter).with_alt;
    case 0x1B: return pc_codes(TerminalKey::escape).with_alt;
    default: return std::nullopt;
  }
}

// Shift, Ctrl and Alt together become one PC key: Alt wins over Ctrl, Ctrl over Shift, as the
// PC keyboard reads them.
Key pc_key(TerminalKey key, unsigned modifiers) {
  const PcCodes& codes = pc_codes(key);
  if (modifiers & alt) return codes.with_alt;
  if (modifiers & ctrl) return codes.with_ctrl;
  if (modifiers & shift) return codes.with_shift;
  return codes.plain;
}

struct Utf8Lead {
  std::size_t length;
  char32_t bits;
};

std::optional<Utf8Lead> utf8_lead(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return Utf8Lead{2, static_cast<char32_t>(b & 0x1F)};
  if (b >= 0xE0 && b <= 0xEF) return Utf8Lead{3, static_cast<char32_t>(b & 0x0F)};
  if (b >= 0xF0 && b <= 0xF4) return Utf8Lead{4, static_cast<char32_t>(b & 0x07)};
  return std::nullopt;
}

bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// A character of 0x80 and up: its code page 437 key, refused when code page 437 lacks it.
Decoded decode_character(std::span<const std::uint8_t> bytes, bool more, InputEncoding encoding,
                         bool with_alt) {
  char32_t c = bytes[0];
  std::size_t length = 1;
  if (encoding == InputEncoding::utf8) {
    const std::optional<Utf8Lead> lead = utf8_lead(bytes[0]);
    if (!lead) return key_of(refused_key, 1);
    c = lead->bits;
    for (std::size_t i = 1; i < lead->length; ++i) {
      if (i >= bytes.size()) return more ? incomplete() : key_of(refused_key, i);
      if (!is_continuation(bytes[i])) return key_of(refused_key, i);
      c = (c << 6) | (bytes[i] & 0x3F);
    }
    length = lead->length;
  }
  // C1 controls are no typed characters: xterm sends Alt with Tab, Esc and the like so when
  // Alt sets the eighth bit.
  if (c >= 0x80 && c < 0xA0) return nothing_of(length);
  if (with_alt) return nothing_of(length);
  const std::optional<std::uint8_t> byte = cp437_from_typed(c);
  if (!byte) return key_of(refused_key, length);
  return key_of({*byte, 0}, length);
}

// A key that is not an escape sequence: a control byte, ASCII, or a character.
Decoded decode_plain(std::span<const std::uint8_t> bytes, bool more, InputEncoding encoding,
                     bool with_alt) {
  const std::uint8_t b = bytes[0];
  if (b < 0x20 || b == 0x7F) {
    if (!with_alt) return key_of(control_key(b), 1);
    const std::optional<Key> key = alt_control(b);
    return key ? key_of(*key, 1) : nothing_of(1);
  }
  if (b < 0x7F) {
    const char c = static_cast<char>(b);
    if (!with_alt) return key_of({b, scan_of(c)}, 1);
    const std::optional<Key> key = alt_printable(c);
    return key ? key_of(*key, 1) : nothing_of(1);
  }
  return decode_character(bytes, more, encoding, with_alt);
}

// A CSI or SS3 sequence taken apart.
struct Sequence {
  Introducer introducer = Introducer::csi;
  std::array<int, 4> parameters{};
  std::size_t parameter_count = 0;
  bool private_marker = false;
  bool intermediate = false;
  char final_byte = 0;
  std::size_t length = 0;  // bytes after the ESC
};

enum class Parse : std::uint8_t { done, incomplete, garbage };

// Reads the parameters and final byte of the sequence that starts with `body[0]` ([ or O).
Parse parse_sequence(std::span<const std::uint8_t> body, Sequence& s) {
  std::size_t i = 1;
  s.introducer = body[0] == 'O' ? Introducer::ss3 : Introducer::csi;
  if (s.introducer == Introducer::csi && i < body.size() && body[i] == '[') {
    s.introducer = Introducer::linux_function;
    ++i;
  }
  if (i < body.size() && body[i] >= '<' && body[i] <= '?') {
    s.private_marker = true;
    ++i;
  }
  bool in_number = false;
  bool in_subparameter = false;
  for (; i < body.size() && i < longest_sequence; ++i) {
    const std::uint8_t b = body[i];
    if (b >= '0' && b <= '9') {
      if (in_subparameter) continue;
      if (!in_number) {
        if (s.parameter_count == s.parameters.size()) return Parse::garbage;
        ++s.parameter_count;
        in_number = true;
      }
      int& p = s.parameters[s.parameter_count - 1];
      p = p * 10 + (b - '0');
      if (p > largest_parameter) return Parse::garbage;
    } else if (b == ';') {
      if (!in_number) {
        if (s.parameter_count == s.parameters.size()) return Parse::garbage;
        ++s.parameter_count;  // an empty parameter counts as 0 (the default)
      }
      in_number = false;
      in_subparameter = false;
    } else if (b == ':') {
      in_subparameter = true;  // kitty's sub-parameters carry nothing the PC keyboard has
    } else if (b == '$' && s.introducer == Introducer::csi && !s.private_marker) {
      s.final_byte = '$';  // rxvt ends its Shift forms with $; a mode report goes on to y
      s.length = i + 1;
      return Parse::done;
    } else if (b >= 0x20 && b <= 0x2F) {
      s.intermediate = true;
    } else if (b >= 0x40 && b <= 0x7E) {
      s.final_byte = static_cast<char>(b);
      s.length = i + 1;
      return Parse::done;
    } else {
      return Parse::garbage;  // a control byte or a character inside a sequence
    }
  }
  return i >= longest_sequence ? Parse::garbage : Parse::incomplete;
}

unsigned modifier_bits(int parameter) { return parameter > 1 ? unsigned(parameter - 1) : 0; }

// A character key with modifiers from kitty's CSI code;m u or xterm's CSI 27;m;code ~.
std::optional<Key> modified_character(int code, unsigned modifiers) {
  switch (code) {
    case 8:
    case 127: return pc_key(TerminalKey::backspace, modifiers);
    case 9: return pc_key(TerminalKey::tab, modifiers);
    case 13: return pc_key(TerminalKey::enter, modifiers);
    case 27: return pc_key(TerminalKey::escape, modifiers);
    default: break;
  }
  if (code < 0x20 || code > 0x7E) {
    if (code < 0x80 || (modifiers & (alt | ctrl))) return std::nullopt;
    const std::optional<std::uint8_t> byte = cp437_from_typed(static_cast<char32_t>(code));
    return byte ? Key{*byte, 0} : refused_key;
  }
  char c = static_cast<char>(code);
  if ((modifiers & shift) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (modifiers & alt) return alt_printable(c);
  if (modifiers & ctrl) {
    if (c >= 'a' && c <= 'z') return control_key(static_cast<std::uint8_t>(c - 'a' + 1));
    if (c >= 'A' && c <= 'Z') return control_key(static_cast<std::uint8_t>(c - 'A' + 1));
    switch (c) {
      case '2': case '@': case ' ': return refused_key;
      case '[': return control_key(0x1B);
      case '\\': return control_key(0x1C);
      case ']': return control_key(0x1D);
      case '6': case '^': return control_key(0x1E);
      case '-': case '_': return control_key(0x1F);
      default: return std::nullopt;
    }
  }
  return Key{static_cast<std::uint8_t>(c), scan_of(c)};
}

// The form of a sequence: one with no parameter at all first matches the forms made for
// exactly that, then, like a first parameter of 0 or 1, the forms numbered 1.
const SequenceForm* form_of(Introducer introducer, const Sequence& s, int number) {
  const auto find = [&](int wanted) -> const SequenceForm* {
    for (const SequenceForm& form : sequence_forms())
      if (form.introducer == introducer && form.number == wanted &&
          form.final_byte == s.final_byte)
        return &form;
    return nullptr;
  };
  const SequenceForm* form = s.parameter_count == 0 ? find(no_parameter) : nullptr;
  return form ? form : find(number);
}

std::optional<Key> keypad_character(char final_byte) {
  for (const KeypadCharacter& k : keypad_characters())
    if (k.final_byte == final_byte) return k.key;
  return std::nullopt;
}

// The key of a whole sequence; `extra_modifiers` come from an ESC before it (rxvt's Alt).
std::optional<Key> key_of_sequence(const Sequence& s, unsigned extra_modifiers) {
  if (s.private_marker || s.intermediate) return std::nullopt;
  const int first = s.parameter_count > 0 ? s.parameters[0] : 0;
  unsigned modifiers =
      (s.parameter_count > 1 ? modifier_bits(s.parameters[1]) : 0) | extra_modifiers;
  if (s.final_byte == 'u' && s.introducer == Introducer::csi)
    return modified_character(first, modifiers);
  if (s.final_byte == '~' && first == 27 && s.parameter_count == 3)
    return modified_character(s.parameters[2], modifiers);
  int number = first == 0 ? 1 : first;
  if (s.introducer == Introducer::ss3) {
    if (s.parameter_count == 1) {  // SS3 m X: the modifier alone, as konsole sends it
      modifiers = modifier_bits(first) | extra_modifiers;
      number = 1;
    }
    if (const std::optional<Key> key = keypad_character(s.final_byte)) return key;
  }
  const SequenceForm* form = form_of(s.introducer, s, number);
  if (!form) return std::nullopt;
  return pc_key(form->key, modifiers | form->modifiers);
}

// ESC [ or ESC O and what follows; `body` starts at the [ or O.
Decoded decode_sequence(std::span<const std::uint8_t> body, bool more, unsigned extra_modifiers) {
  Sequence s;
  switch (parse_sequence(body, s)) {
    case Parse::incomplete:
      if (more) return incomplete();
      if (body.size() == 1) {  // ESC [ or ESC O with nothing after it: Alt-[ or Alt-O
        const std::optional<Key> key = alt_printable(static_cast<char>(body[0]));
        return key_of(*key, 1);
      }
      return nothing_of(body.size());
    case Parse::garbage: return nothing_of(1);
    case Parse::done: break;
  }
  const std::optional<Key> key = key_of_sequence(s, extra_modifiers);
  return key ? key_of(*key, s.length) : nothing_of(s.length);
}

Decoded shifted(Decoded d, std::size_t by) {
  if (d.status != Decoded::incomplete) d.length += by;
  return d;
}

// What follows an ESC: a sequence, Alt with a key, or nothing yet.
Decoded decode_after_escape(std::span<const std::uint8_t> bytes, bool more,
                            InputEncoding encoding) {
  if (bytes.size() == 1)
    return more ? incomplete() : key_of(pc_codes(TerminalKey::escape).plain, 1);
  const std::span<const std::uint8_t> rest = bytes.subspan(1);
  if (rest[0] == '[' || rest[0] == 'O') return shifted(decode_sequence(rest, more, 0), 1);
  if (rest[0] == esc && rest.size() >= 2 && (rest[1] == '[' || rest[1] == 'O')) {
    const Decoded d = decode_sequence(rest.subspan(1), more, alt);  // rxvt's Alt with a key
    if (d.status != Decoded::found || d.length > 1) return shifted(d, 2);
  }
  if (rest[0] == esc && rest.size() == 1 && more) return incomplete();
  return shifted(decode_plain(rest, more, encoding, true), 1);
}

}  // namespace

Decoded decode_key(std::span<const std::uint8_t> bytes, bool more_may_follow,
                   InputEncoding encoding) {
  if (bytes.empty()) return incomplete();
  if (bytes[0] == esc) return decode_after_escape(bytes, more_may_follow, encoding);
  return decode_plain(bytes, more_may_follow, encoding, false);
}

}  // namespace degcalc::platform::posix
