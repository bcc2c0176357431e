// The floor the batch mode is measured against: a converter of "D,M,S" lines tuned for speed
// alone, with integer parsing, binary64 arithmetic and no claim to exact results. Reads
// standard input in large blocks, writes one value with seven significant digits per line.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t block = 1 << 20;

// A field of digits with an optional fraction: the integer of all its digits and the count
// of digits after the point.
double read_field(const char*& at, const char* end) {
  std::uint64_t digits = 0;
  int after_point = -1;
  for (; at < end; ++at) {
    const unsigned digit = static_cast<unsigned>(*at) - '0';
    if (digit < 10) {
      digits = digits * 10 + digit;
      if (after_point >= 0) ++after_point;
    } else if (*at == '.') {
      after_point = 0;
    } else {
      break;
    }
  }
  static constexpr double scale[] = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9};
  return static_cast<double>(digits) * scale[after_point > 0 && after_point < 10 ? after_point : 0];
}

// Seven significant digits, trailing zeros dropped, for 0 <= value < 10^7.
char* write_value(double value, char* out) {
  int whole_digits = 1;
  for (double limit = 10; value >= limit && whole_digits < 7; limit *= 10) ++whole_digits;
  static constexpr double power[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  const int places = 7 - whole_digits;
  auto scaled = static_cast<std::uint64_t>(value * power[places] + 0.5);
  char digits[8];
  for (int i = 6; i >= 0; --i, scaled /= 10) digits[i] = static_cast<char>('0' + scaled % 10);
  int last = 6;
  while (last >= whole_digits && digits[last] == '0') --last;
  std::memcpy(out, digits, static_cast<std::size_t>(whole_digits));
  out += whole_digits;
  if (last >= whole_digits) {
    *out++ = '.';
    const auto fraction = static_cast<std::size_t>(last - whole_digits + 1);
    std::memcpy(out, digits + whole_digits, fraction);
    out += fraction;
  }
  *out++ = '\n';
  return out;
}

bool write_all(const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(1, bytes, count);
    if (written <= 0) return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int main() {
  std::vector<char> in(block * 2), out(block * 2);
  std::size_t held = 0;
  for (;;) {
    const ssize_t got = read(0, in.data() + held, block);
    if (got < 0) return 1;
    held += static_cast<std::size_t>(got);
    const char* at = in.data();
    const char* end = in.data() + held;
    char* put = out.data();
    for (;;) {
      const char* line_end = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      if (line_end == nullptr) break;
      double field[3] = {0, 0, 0};
      for (int i = 0; i < 3 && at < line_end; ++i) {
        field[i] = read_field(at, line_end);
        if (at < line_end && *at == ',') ++at;
      }
      put = write_value(field[0] + field[1] / 60 + field[2] / 3600, put);
      at = line_end + 1;
    }
    if (!write_all(out.data(), static_cast<std::size_t>(put - out.data()))) return 1;
    held = static_cast<std::size_t>(end - at);
    std::memmove(in.data(), at, held);
    if (got == 0) return 0;
  }
}
