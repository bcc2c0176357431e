// Fuzz target for the key decoder: terminal input decoded as one block and again one byte at a
// time, as reads may split it anywhere, must give the same keys; every decision uses at least
// one byte and no more than it was given, and nothing waits once no more bytes can come.
// The first byte chooses the encoding (bit 0: one byte per character instead of UTF-8).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/posix/key_decoder.hpp"

namespace {

using degcalc::platform::posix::Decoded;
using degcalc::platform::posix::InputEncoding;

[[noreturn]] void fault(const char* what, std::span<const std::uint8_t> bytes) {
  std::fprintf(stderr, "key decoder fault: %s\n  bytes:", what);
  for (std::uint8_t b : bytes) std::fprintf(stderr, " %02X", b);
  std::fprintf(stderr, "\n");
  std::abort();
}

Decoded checked_decode(std::span<const std::uint8_t> bytes, bool more, InputEncoding encoding) {
  const Decoded d = degcalc::platform::posix::decode_key(bytes, more, encoding);
  if (d.status == Decoded::incomplete) {
    if (!more) fault("incomplete with no more bytes to come", bytes);
    return d;
  }
  if (d.length < 1 || d.length > bytes.size()) fault("length outside the bytes given", bytes);
  const std::uint8_t first = bytes[0];
  if (first >= 0x20 && first < 0x7F && d.status == Decoded::found && d.key.character != first)
    fault("a printable ASCII byte is not its own character", bytes);
  return d;
}

struct Step {
  Decoded::Status status;
  std::size_t length;
  degcalc::platform::Key key;
  bool operator==(const Step& o) const {
    return status == o.status && length == o.length && (status != Decoded::found || key == o.key);
  }
};

// Everything at once: decode while a decision comes, then with no more bytes to come.
std::vector<Step> decode_whole(std::span<const std::uint8_t> input, InputEncoding encoding) {
  std::vector<Step> steps;
  std::size_t at = 0;
  while (at < input.size()) {
    const auto rest = input.subspan(at);
    Decoded d = checked_decode(rest, true, encoding);
    if (d.status == Decoded::incomplete) d = checked_decode(rest, false, encoding);
    steps.push_back({d.status, d.length, d.key});
    at += d.length;
  }
  return steps;
}

// One byte per read, as a slow line or a split read delivers it.
std::vector<Step> decode_bytewise(std::span<const std::uint8_t> input, InputEncoding encoding) {
  std::vector<Step> steps;
  std::size_t start = 0;
  std::size_t arrived = 0;
  while (start < input.size()) {
    const bool all_arrived = arrived == input.size();
    if (start == arrived) {
      ++arrived;
      continue;
    }
    const auto pending = input.subspan(start, arrived - start);
    const Decoded d = checked_decode(pending, !all_arrived, encoding);
    if (d.status == Decoded::incomplete) {
      ++arrived;
      continue;
    }
    steps.push_back({d.status, d.length, d.key});
    start += d.length;
  }
  return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const InputEncoding encoding = data[0] & 1 ? InputEncoding::latin1 : InputEncoding::utf8;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  if (decode_whole(input, encoding) != decode_bytewise(input, encoding))
    fault("keys depend on how the bytes were split into reads", input);
  return 0;
}
