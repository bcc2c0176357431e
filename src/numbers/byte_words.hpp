// Eight bytes of text as one 64-bit word, the first byte lowest, for handling eight digits at a
// time in the field reader and the number text.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace degcalc::numbers {

static_assert(std::endian::native == std::endian::little, "a byte word takes its first byte as the lowest");

inline std::uint64_t load_byte_word(const void* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

inline void store_byte_word(void* bytes, std::uint64_t word) { std::memcpy(bytes, &word, sizeof word); }

constexpr std::uint64_t every_byte(std::uint8_t byte) { return 0x0101010101010101ull * byte; }

// The lowest `count` bytes of a word set, for count 0..7.
constexpr std::uint64_t low_bytes(int count) { return (std::uint64_t{1} << (8 * count)) - 1; }

}  // namespace degcalc::numbers
