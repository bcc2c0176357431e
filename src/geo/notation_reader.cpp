// The notation reader's stages: characters to kinds (a table of the marks' byte sequences),
// numbers, one angle, then the line's angles and separators.
#include "geo/notation_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "geo/decimal_extended.hpp"
#include "geo/quick_notation.hpp"

namespace degcalc::geo {
namespace {

// Turns text into angles by walking byte positions: classify() gives the kind and byte length of
// the character at a position, and Parser moves pos_ past what it accepts. For each angle,
// read_angle() takes a leading letter or sign, the numbers, then a trailing letter, and checks the
// ranges last. read_line() cuts the line at its separator and runs one Parser over both halves, so
// columns count from the start of the whole line. A failing step writes its message into the
// Reading's refusal and returns false up to the entry points, which set angles to -1. The
// fractions and written texts are views into the caller's line, which must outlive the Reading.
enum class Kind : std::uint8_t {
  end, digit, point, plus, minus, colon, separator, blank,
  degrees_mark, minutes_mark, seconds_mark, letter_m, letter_s, hemisphere, other
};

struct Character {
  Kind kind;
  // Zero only for Kind::end, so a loop that advances by it must stop at the end.
  std::size_t length;  // bytes
  Hemisphere hemisphere = Hemisphere::none;
};

// Multi-byte characters that mean something here, as UTF-8 (and the two single bytes of the
// older code pages' degree signs).
struct Sequence {
  std::string_view bytes;
  Kind kind;
};
// No entry is a prefix of another, so their order does not affect the result. The two single bytes
// cannot begin a valid UTF-8 sequence, so they hide no other character.
constexpr std::array<Sequence, 14> sequences{{
    {"\xC2\xB0", Kind::degrees_mark},  // ° degree sign
    {"\xC2\xBA", Kind::degrees_mark},  // º masculine ordinal, often typed for it
    {"\xCB\x9A", Kind::degrees_mark},  // ˚ ring above
    {"\xE2\x80\xB2", Kind::minutes_mark},  // ′ prime
    {"\xE2\x80\x99", Kind::minutes_mark},  // ’ right single quotation mark
    {"\xC2\xB4", Kind::minutes_mark},      // ´ acute accent
    {"''", Kind::seconds_mark},            // two apostrophes
    {"\xE2\x80\xB3", Kind::seconds_mark},  // ″ double prime
    {"\xE2\x80\x9D", Kind::seconds_mark},  // ” right double quotation mark
    {"\xE2\x88\x92", Kind::minus},         // − minus sign
    {"\xC2\xA0", Kind::blank},             // no-break space
    {"\xEF\xBB\xBF", Kind::blank},         // byte-order mark
    {"\xB0", Kind::degrees_mark},          // Latin-1 degree sign
    {"\xF8", Kind::degrees_mark},          // code page 437 degree sign
}};

// Sees one byte only: an apostrophe is a minutes mark here, and classify() catches the doubled one
// first. S has a kind of its own because only the parser knows whether it means seconds or south.
constexpr Kind ascii_kind(unsigned char byte) {
  switch (byte) {
    case '.': return Kind::point;
    case '+': return Kind::plus;
    case '-': return Kind::minus;
    case ':': return Kind::colon;
    case ',': case ';': case '\t': return Kind::separator;
    case ' ': return Kind::blank;
    case 'd': case 'D': return Kind::degrees_mark;
    case '\'': return Kind::minutes_mark;
    case '"': return Kind::seconds_mark;
    case 'm': case 'M': return Kind::letter_m;
    case 's': case 'S': return Kind::letter_s;
    case 'n': case 'N': case 'e': case 'E': case 'w': case 'W': return Kind::hemisphere;
    default: return byte >= '0' && byte <= '9' ? Kind::digit : Kind::other;
  }
}

constexpr Hemisphere hemisphere_of(unsigned char byte) {
  // Setting bit 0x20 folds an ASCII capital to its small letter: 'N' is 0x4E and becomes 0x6E,
  // 'n'.
  switch (byte | 0x20) {
    case 'n': return Hemisphere::north;
    case 's': return Hemisphere::south;
    case 'e': return Hemisphere::east;
    case 'w': return Hemisphere::west;
    default: return Hemisphere::none;
  }
}

// The kinds of the ASCII bytes, looked up rather than switched on for every character.
constexpr std::array<Kind, 128> ascii_kinds = [] {
  std::array<Kind, 128> kinds{};
  for (unsigned byte = 0; byte < 128; ++byte) kinds[byte] = ascii_kind(static_cast<unsigned char>(byte));
  return kinds;
}();

// The length of the UTF-8 sequence at `at`, or 1 for a byte that does not begin one.
std::size_t sequence_length(std::string_view text, std::size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  // Leads C2 to DF give 2, E0 to EF give 3 and F0 to F4 give 4. Continuation bytes, C0, C1 and F5
  // upwards give 1.
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? (lead < 0xF0 ? 3 : 1)
                             : lead >= 0xC2 ? 2 : 1;
  // A sequence cut off by the end of the text counts byte by byte, so no caller is told to step
  // past the end.
  if (at + length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 1;
  return length;
}

// The marks and blanks of more than one byte, and the bytes above ASCII.
[[gnu::noinline]] Character classify_wide(std::string_view text, std::size_t at) {
  for (const Sequence& s : sequences) {
    // substr() shortens the piece near the end of the text, and a shortened piece compares
    // unequal, so no separate length check is needed.
    if (text.substr(at, s.bytes.size()) == s.bytes) return {s.kind, s.bytes.size()};
  }
  return {Kind::other, sequence_length(text, at)};
}

// Every character is looked at several times (peeks, look-aheads): the ASCII ones inline.
[[gnu::always_inline]] inline Character classify(std::string_view text, std::size_t at) {
  if (at >= text.size()) return {Kind::end, 0};
  const unsigned char first = static_cast<unsigned char>(text[at]);
  // The table knows single bytes only, so an apostrophe followed by another takes the slow way
  // too: 26' is minutes, but 26'' is seconds.
  if (first >= 0x80 || (first == '\'' && at + 1 < text.size() && text[at + 1] == '\'')) return classify_wide(text, at);
  const Kind kind = ascii_kinds[first];
  // An S carries its hemisphere even where it may turn out to be a seconds mark; read_mark()
  // decides which by context.
  return {kind, 1, kind == Kind::hemisphere || kind == Kind::letter_s ? hemisphere_of(first) : Hemisphere::none};
}

bool is_hemisphere(Kind kind) { return kind == Kind::hemisphere || kind == Kind::letter_s; }
bool starts_number(Kind kind) { return kind == Kind::digit || kind == Kind::point; }

// The values are used as numbers: they index the slots in read_components() and are compared to
// keep the units in order. no_unit, one past seconds, also means that all three slots are taken.
enum Unit { degrees_unit, minutes_unit, seconds_unit, no_unit };

// The message text of a refusal, built piece by piece; anything past its room is dropped.
class Message {
 public:
  // Starting a message empties the refusal, so all the pieces of one text must go through the same
  // object.
  explicit Message(Refusal& refusal) : refusal_(refusal) { refusal_.length = 0; }
  Message& operator<<(std::string_view text) {
    // Clipping to the room left keeps the length at 160 or less, which also fits its 8-bit field.
    const std::size_t n = std::min(text.size(), Refusal::room - refusal_.length);
    std::memcpy(refusal_.text + refusal_.length, text.data(), n);
    refusal_.length = static_cast<std::uint8_t>(refusal_.length + n);
    return *this;
  }
  Message& operator<<(std::size_t number) {
    char digits[24];
    int count = 0;
    // Digits come out lowest first and are reversed afterwards: 160 is stored as 0, 6, 1. The do
    // loop runs once even for 0, which gives "0".
    do digits[count++] = static_cast<char>('0' + number % 10);
    while ((number /= 10) != 0);
    std::reverse(digits, digits + count);
    return *this << std::string_view(digits, static_cast<std::size_t>(count));
  }

 private:
  Refusal& refusal_;
};

// A character as a message shows it: itself when printable, else its bytes in hex.
void quote_character(Message& message, std::string_view character) {
  message << "\"";
  // Needs at least one byte; unexpected() deals with the end of the text before it calls this.
  const unsigned char first = static_cast<unsigned char>(character[0]);
  // More than one byte means a whole sequence or a pair of apostrophes, shown as it stands. A lone
  // control byte or one from 0x7F up is escaped, so 0x07 appears as \x07.
  if (character.size() > 1 || (first >= 0x20 && first < 0x7F)) {
    message << character;
  } else {
    static constexpr char hex[] = "0123456789ABCDEF";
    const char escaped[4] = {'\\', 'x', hex[first >> 4], hex[first & 15]};
    message << std::string_view(escaped, 4);
  }
  message << "\"";
}

class Parser {
 public:
  // end_ starts at the whole line because read_line() may call unexpected() for a mixed separator
  // before any range has been set.
  Parser(std::string_view line, Reading& reading) : line_(line), reading_(reading), end_(line.size()) {}

  // Everything in [pos_, end): at most `most` angles; false when refused.
  bool read_angles(std::size_t end, int most, int& count) {
    end_ = end;
    count = 0;
    skip_blanks();
    while (pos_ < end_) {
      // With the allowed angles read, something that could begin another gets the message about
      // too many angles; anything else is reported as an unexpected character.
      if (count == most) {
        const Kind next = peek().kind;
        if (!starts_number(next) && !is_hemisphere(next) && next != Kind::plus && next != Kind::minus)
          return unexpected();
        return refuse_at(most == 1 ? "a second angle at column " : "more than two angles at column ");
      }
      // reading_.angles is the offset of the first free slot, so the caller must set it to 1
      // before the second half is read, and it must not change during this loop.
      if (!read_angle(reading_.angle[reading_.angles + count])) return false;
      ++count;
      // An angle has to end at a blank or at the end of the range. In 40N79W the first angle ends
      // after N, and the 7 is refused at column 4.
      if (pos_ < end_ && peek().kind != Kind::blank) return unexpected();
      skip_blanks();
    }
    return true;
  }

  std::size_t position() const { return pos_; }
  void move_to(std::size_t pos) { pos_ = pos; }

  bool refuse_at(std::string_view text) { return refuse_at(text, pos_); }
  bool refuse_at(std::string_view text, std::size_t at) {
    Message(reading_.refusal) << text << column(at);
    return false;
  }
  bool unexpected() {
    const Character c = peek();
    // The end has no bytes to quote, so it needs a message of its own.
    if (c.kind == Kind::end) return refuse_at("number missing at column ");
    Message message(reading_.refusal);
    message << "unexpected ";
    quote_character(message, line_.substr(pos_, c.length));
    message << " at column " << column(pos_);
    return false;
  }
  Message message() { return Message(reading_.refusal); }

  // The character column of a byte position: UTF-8 sequences count once, the BOM not at all.
  std::size_t column(std::size_t at) const {
    // Starting at 1 makes the first character column 1. In 40°x the x is at byte 4, but three
    // characters precede it, so its column is 4.
    std::size_t count = 1;
    for (std::size_t i = 0; i < at && i < line_.size();) {
      if (line_.substr(i, 3) != "\xEF\xBB\xBF") ++count;
      i += sequence_length(line_, i);
    }
    return count;
  }

 private:
  Character peek() const {
    // Cutting the line at end_ makes the separator look like the end, so no look-ahead in the
    // first half can reach into the second.
    Character c = classify(line_.substr(0, end_), pos_);
    return c;
  }
  void skip_blanks() {
    for (Character c = peek(); c.kind == Kind::blank; c = peek()) pos_ += c.length;
  }

  bool read_angle(Angle& angle) {
    // The caller has skipped the blanks, so the text quoted by a range message begins at the sign,
    // letter or number.
    const std::size_t start = pos_;
    bool leading_hemisphere = false, sign = false;
    if (const Character c = peek(); is_hemisphere(c.kind)) {
      angle.hemisphere = c.hemisphere;
      leading_hemisphere = true;
      pos_ += c.length;
      skip_blanks();
    }
    if (const Character c = peek(); c.kind == Kind::plus || c.kind == Kind::minus) {
      if (leading_hemisphere) return refuse_at("sign and hemisphere together at column ");
      angle.negative = c.kind == Kind::minus;
      sign = true;
      pos_ += c.length;
      skip_blanks();
    }
    if (!read_components(angle)) return false;
    // After a leading letter no trailing one is looked for, so in N40 W79 the W is left to lead
    // the second angle.
    if (!leading_hemisphere && !read_trailing_hemisphere(angle, sign)) return false;
    // A sign and a letter never both apply to one angle here, so this cannot clash with a minus
    // that was read earlier.
    if (angle.hemisphere == Hemisphere::south || angle.hemisphere == Hemisphere::west) angle.negative = true;
    // The ranges come last because the degree limit depends on the hemisphere, which may be known
    // only after the numbers.
    return check_ranges(angle, line_.substr(start, pos_ - start));
  }

  bool read_trailing_hemisphere(Angle& angle, bool sign) {
    const std::size_t before = pos_;
    skip_blanks();
    const Character c = peek();
    if (!is_hemisphere(c.kind)) {
      // The blanks are given back because read_angles() requires one after an angle; without this,
      // 40.5 -79.5 would be refused at its second sign.
      pos_ = before;
      return true;
    }
    // A letter after a blank and right before a number leads the next angle (40:26:46 N79:58:56),
    // and so does one after a signed angle that a number follows (-40.5 N 79.5).
    const bool blank_before = pos_ > before;
    const std::size_t letter = pos_;
    pos_ += c.length;
    const bool number_next = starts_number(peek().kind);
    // number_after_blanks() is false when no blank stands there, so the directly following number
    // has to be added.
    const bool number_later = number_after_blanks() || number_next;
    // In 40.5 N 79.5 there is no sign and the number does not touch the letter, so N stays with
    // the first angle. Otherwise the position goes back before the blanks and the next angle takes
    // the letter.
    if ((blank_before && number_next) || (sign && number_later)) {
      pos_ = before;
      return true;
    }
    if (sign) return refuse_at("sign and hemisphere together at column ", letter);
    angle.hemisphere = c.hemisphere;
    return true;
  }

  // A number: digits, at most one point, more digits; at least one digit.
  bool read_number(Component& number) {
    const std::size_t start = pos_;
    std::uint64_t integer = 0;
    while (peek().kind == Kind::digit) {
      // The value stops at the limit instead of overflowing, however many digits come. The limit
      // lies above any nine-digit number, so check_ranges() still refuses it.
      integer = std::min(integer * 10 + static_cast<std::uint64_t>(line_[pos_] - '0'), integer_part_limit);
      ++pos_;
    }
    // Without a point this stays at the end of the digits and the fraction is empty. With ".5" the
    // integer part is 0 and the fraction is "5".
    std::size_t fraction_start = pos_;
    if (peek().kind == Kind::point) {
      fraction_start = ++pos_;
      while (peek().kind == Kind::digit) ++pos_;
    }
    number.integer = integer;
    number.fraction = line_.substr(fraction_start, pos_ - fraction_start);
    number.written = line_.substr(start, pos_ - start);
    // Callers start here only at a digit or a point, so the written text is never empty and a lone
    // point is the one form without digits.
    if (number.written == "." ) return refuse_at("number missing at column ", start);
    if (number.fraction.size() > most_fraction_digits)
      return refuse_at("more than 40 decimals at column ", start);
    return true;
  }

  // The unit that a mark right after a number gives it, or no_unit (nothing consumed).
  Unit read_mark(bool letter_marks) {
    const Character c = peek();
    Unit unit = no_unit;
    if (c.kind == Kind::degrees_mark) unit = degrees_unit;
    else if (c.kind == Kind::minutes_mark || c.kind == Kind::letter_m) unit = minutes_unit;
    else if (c.kind == Kind::seconds_mark || (c.kind == Kind::letter_s && letter_marks)) unit = seconds_unit;
    // An S without a preceding minutes M gives no unit and stays unread, so that it can still be
    // taken as south.
    if (unit != no_unit) pos_ += c.length;
    return unit;
  }

  // Whether a number with a mark of a unit at or after `next` follows after blanks; nothing
  // is consumed.
  bool marked_number_follows(Unit next, bool letter_marks) {
    // Decides whether a number after a blank continues a marked angle. With seconds next, the 46"
    // in 40°26' 46" qualifies, while the 79° in 40°26' 79°58' is an earlier unit and starts a new
    // angle.
    const std::size_t before = pos_;
    skip_blanks();
    bool follows = false;
    if (starts_number(peek().kind)) {
      while (starts_number(peek().kind)) ++pos_;
      const Unit unit = read_mark(letter_marks);
      // no_unit has the highest value and would pass the comparison, so it is excluded by name.
      follows = unit != no_unit && unit >= next;
    }
    pos_ = before;
    return follows;
  }

  bool read_components(Angle& angle) {
    // Indexed by Unit. A unit that is skipped keeps its zero, as the minutes do in 40°30".
    Component* const slot[] = {&angle.degrees, &angle.minutes, &angle.seconds};
    // The style is settled by the first mark, colon or blank-separated number. Marks may still
    // follow blank-separated numbers (40 26'), but colons mix with neither.
    enum class Style { unknown, marked, colons, blanks } style = Style::unknown;
    int next = degrees_unit;
    bool fraction = false, letter_m = false;
    for (;;) {
      const std::size_t number_start = pos_;
      if (!starts_number(peek().kind)) return unexpected();
      // Reached only after a colon, as in 40.5:26, because in the other styles a fraction ends the
      // angle below.
      if (fraction) return refuse_at("a number after one with a fraction at column ");
      Component number;
      if (!read_number(number)) return false;
      // Kept from before read_mark() moves on: its length leads back to the mark's column for the
      // message, and its kind tells whether an S may follow as seconds.
      const Character mark_character = peek();
      Unit unit = read_mark(letter_m);
      if (unit != no_unit) {
        if (style == Style::colons) return refuse_at("a mark after colons at column ", number_start);
        // A repeated unit is caught as well: after 40° the next unit is minutes, so the second
        // mark in 40°50° is too low.
        if (unit < next) return refuse_at("unit out of order at column ", pos_ - mark_character.length);
        letter_m = mark_character.kind == Kind::letter_m;
        style = Style::marked;
      } else {
        // A number without a mark takes the unit after the previous one, so the 46 in 40°26'46
        // becomes seconds.
        unit = static_cast<Unit>(next);
        if (unit == no_unit) return refuse_at("more than three numbers at column ", number_start);
      }
      *slot[unit] = number;
      next = unit + 1;
      // A bare point counts as a fraction although it has no digits, so "40. 26" is read as two
      // angles.
      fraction = !number.fraction.empty() || number.written.back() == '.';
      const Character after = peek();
      // The colon must touch the number before it, and the top of the loop requires a number right
      // after it.
      if (after.kind == Kind::colon) {
        if (style == Style::marked || style == Style::blanks) return unexpected();
        style = Style::colons;
        pos_ += after.length;
        if (next > seconds_unit) return refuse_at("more than three numbers at column ");
        continue;
      }
      // The style becomes blanks only once a second number is seen. So 40.5 79.5 leaves here with
      // the style still unknown and is a pair, while 40 26.5 79 and 40 26 46 79 are refused.
      if (style == Style::colons || fraction || next > seconds_unit) {
        // A number after blank-separated ones is refused rather than taken as the next angle.
        if (style == Style::blanks && number_after_blanks())
          return refuse_at(fraction ? "a number after one with a fraction at column " : "four numbers in a row at column ",
                           next_number());
        return true;
      }
      if (style == Style::marked) {
        if (starts_number(after.kind)) continue;
        // The look-ahead consumes nothing, so when the number belongs to the next angle, the blank
        // before it is still there for read_angles().
        if (!marked_number_follows(static_cast<Unit>(next), letter_m)) return true;
        skip_blanks();
        continue;
      }
      // Blank-separated numbers, as long as they come; the first one's fraction ended the angle.
      if (!number_after_blanks()) return true;
      // Remembering this style is what lets a later colon or a fourth number be refused.
      style = Style::blanks;
      skip_blanks();
    }
  }

  // Gives the position of the next character that is not a blank, without moving, so that a
  // message can point at the extra number.
  std::size_t next_number() {
    const std::size_t before = pos_;
    skip_blanks();
    const std::size_t at = pos_;
    pos_ = before;
    return at;
  }

  bool number_after_blanks() {
    const std::size_t before = pos_;
    skip_blanks();
    // At least one blank is required; a number that touches the current position does not count.
    const bool found = pos_ > before && starts_number(peek().kind);
    pos_ = before;
    return found;
  }

  bool check_ranges(const Angle& angle, std::string_view written) {
    // The integer part is enough: 59.999 passes, while 60 and 60.0 do not.
    if (angle.minutes.integer >= 60)
      return refuse_value("minutes ", angle.minutes.written, " not below 60");
    if (angle.seconds.integer >= 60)
      return refuse_value("seconds ", angle.seconds.written, " not below 60");
    // Without a letter the angle could be either coordinate or a plain angle, so a full turn is
    // allowed, 360 included.
    std::uint64_t limit = 360;
    std::string_view what = "angle ";
    if (angle.hemisphere == Hemisphere::north || angle.hemisphere == Hemisphere::south) {
      limit = 90;
      what = "latitude ";
    } else if (angle.hemisphere == Hemisphere::east || angle.hemisphere == Hemisphere::west) {
      limit = 180;
      what = "longitude ";
    }
    auto nonzero = [](const Component& c) {
      // A fraction of zeros only counts as nothing, so 90 0 0.0 N is accepted and 90 0 0.1 N is
      // not.
      return c.integer != 0 || c.fraction.find_first_not_of('0') != std::string_view::npos;
    };
    const bool beyond = angle.degrees.integer > limit ||
                        (angle.degrees.integer == limit &&
                         (angle.degrees.fraction.find_first_not_of('0') != std::string_view::npos ||
                          nonzero(angle.minutes) || nonzero(angle.seconds)));
    if (!beyond) return true;
    message() << what << "\"" << written << "\" beyond " << static_cast<std::size_t>(limit);
    return false;
  }

  bool refuse_value(std::string_view what, std::string_view number, std::string_view rule) {
    message() << what << number << rule;
    return false;
  }

  // Kept whole even while half of it is read, so that pos_ and the columns refer to the full line.
  std::string_view line_;
  Reading& reading_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

bool refuse_separators(Parser& parser, std::size_t parts, char separator) {
  Message message = parser.message();
  message << parts << " values separated by "
          << (separator == '\t' ? std::string_view("tabs") : separator == ',' ? std::string_view("commas")
                                                                            : std::string_view("semicolons"))
          << "; a line holds one angle or a pair (degrees,minutes,seconds lines are for --batch)";
  return false;
}

// These are ASCII bytes, which do not occur inside a multi-byte UTF-8 sequence, so the line can be
// searched byte by byte.
bool is_separator(char byte) { return byte == ',' || byte == ';' || byte == '\t'; }

bool read_line(std::string_view line, Reading& reading) {
  Parser parser(line, reading);
  const std::size_t first = static_cast<std::size_t>(std::find_if(line.begin(), line.end(), is_separator) - line.begin());
  if (first == line.size()) {
    int count = 0;
    if (!parser.read_angles(line.size(), 2, count)) return false;
    // Set only after the call, because read_angles() uses the old value, 0, as its slot offset.
    reading.angles = count;
    return true;
  }
  const char separator = line[first];
  std::size_t parts = 1;
  for (std::size_t i = first; i < line.size(); ++i) {
    if (!is_separator(line[i])) continue;
    // Separators may not be mixed: 1,2;3 is refused at the semicolon, column 4.
    if (line[i] != separator) {
      parser.move_to(i);
      return parser.unexpected();
    }
    ++parts;
  }
  // Checked before any angle is read, so a line of three or more fields gets this explanation
  // rather than a complaint about one of its numbers.
  if (parts > 2) return refuse_separators(parser, parts, separator);
  reading.separator = separator;
  int count = 0;
  if (!parser.read_angles(first, 1, count)) return false;
  if (count == 0) return parser.refuse_at("no angle before the separator at column ", first);
  // Makes the second half go into angle[1].
  reading.angles = 1;
  parser.move_to(first + 1);
  if (!parser.read_angles(line.size(), 1, count)) return false;
  if (count == 0) return parser.refuse_at("no angle after the separator at column ", first);
  reading.angles = 2;
  return true;
}

// False for an angle without a letter, so only two lettered angles can be refused as the same
// kind.
bool latitude(Hemisphere h) { return h == Hemisphere::north || h == Hemisphere::south; }
bool longitude(Hemisphere h) { return h == Hemisphere::east || h == Hemisphere::west; }

}  // namespace

Reading read_coordinates(std::string_view line) {
  // One object returned in place: a reading is some 400 bytes, too many to copy per line.
  Reading reading;
  // The full reader's result replaces the whole object, so whatever the quick reader filled in
  // before giving up does not survive.
  if (!read_common_coordinates(line, reading)) reading = read_coordinates_in_full(line);
  return reading;
}

Reading read_coordinates_in_full(std::string_view line) {
  Reading reading;
  if (!read_line(line, reading)) {
    // Overwrites the 1 that stays behind when the first half was read and the second was refused.
    reading.angles = -1;
    return reading;
  }
  if (reading.angles == 2) {
    const Hemisphere a = reading.angle[0].hemisphere, b = reading.angle[1].hemisphere;
    if (latitude(a) && latitude(b)) Message(reading.refusal) << "two latitudes";
    else if (longitude(a) && longitude(b)) Message(reading.refusal) << "two longitudes";
    // The length is still 0 unless one of the two messages above was written, so it serves as the
    // failure flag.
    if (reading.refusal.length != 0) reading.angles = -1;
  }
  return reading;
}

Reading read_angle(std::string_view field) {
  Reading reading;
  Parser parser(field, reading);
  int count = 0;
  // The field is not split, so a separator after an angle is refused as an unexpected character.
  // The call sets count before it is used, and a field of blanks gives 0.
  reading.angles = parser.read_angles(field.size(), 1, count) ? count : -1;
  return reading;
}

}  // namespace degcalc::geo
