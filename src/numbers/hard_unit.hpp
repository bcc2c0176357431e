// The hardware extended unit: the 80-bit long double of the x87 under a fixed control word.
#pragma once

#if (defined(__x86_64__) || defined(__i386__)) && defined(__LDBL_MANT_DIG__) && \
    __LDBL_MANT_DIG__ == 64
#define DEGCALC_HARD_UNIT 1
#else
#define DEGCALC_HARD_UNIT 0
#endif

#if DEGCALC_HARD_UNIT
#include <cstdint>
#include <cstring>
#include <limits>

#include "numbers/extended.hpp"

namespace degcalc::numbers {

static_assert(std::numeric_limits<long double>::digits == 64);

// Every operation is one asm block that clears the status word, runs the instruction and
// reads the status word back, with its operands placed by the compiler in st(0) and st(1)
// and its result taken from st(0). The block is volatile and its values pass through its
// operands, so the compiler can neither fold an operation at compile time nor move it away
// from its flag reads, and no block pushes anything behind the compiler's back.
struct HardUnit {
  using value = long double;

  // 64-bit precision, round to nearest even, every exception masked (so nothing traps: each
  // operation reads its flags instead). Pending flags are cleared on the way in and on the
  // way out, so that the previous control word cannot trap on a flag raised here.
  class Environment {
   public:
    Environment() {
      asm volatile("fnstcw %0" : "=m"(saved_));
      const std::uint16_t working = control_word;
      asm volatile("fnclex\n\tfldcw %0" : : "m"(working) : "memory");
    }
    ~Environment() { asm volatile("fnclex\n\tfldcw %0" : : "m"(saved_) : "memory"); }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // Precision control 11 (64 bits), rounding control 00 (nearest), masks 0x3F, and the
    // reserved bit 6 that the x87 keeps set.
    static constexpr std::uint16_t control_word = 0x037F;

   private:
    std::uint16_t saved_ = 0;
  };

  // The widenings are exact; a signalling NaN is quieted (its invalid flag is not kept).
  static value from_single(std::uint32_t single) {
    value result;
    asm volatile("flds %1" : "=t"(result) : "m"(single));
    return result;
  }
  static value from_double(std::uint64_t wide) {
    value result;
    asm volatile("fldl %1" : "=t"(result) : "m"(wide));
    return result;
  }
  // Exact for every uint64: the significand has 64 bits. fild reads a signed integer, so a
  // value with the top bit set loads as itself minus 2^64, and 2^64 is added back exactly.
  static value from_integer(std::uint64_t wide) {
    value result;
    const std::uint32_t two_to_64 = 0x5F800000;  // 2^64 as a Single
    asm volatile(
        "fildq %1\n\t"
        "testq %2, %2\n\t"
        "jns 1f\n\t"
        "fadds %3\n"
        "1:"
        : "=t"(result)
        : "m"(wide), "r"(wide), "m"(two_to_64)
        : "cc");
    return result;
  }

  static value add(value a, value b, Flags& flags) {
    unsigned short status;
    asm volatile("fnclex\n\tfadd %%st(1), %%st\n\tfnstsw %1" : "+t"(a), "=a"(status) : "u"(b));
    flags |= status & 0x3F;
    return a;
  }
  static value sub(value a, value b, Flags& flags) {
    unsigned short status;
    asm volatile("fnclex\n\tfsub %%st(1), %%st\n\tfnstsw %1" : "+t"(a), "=a"(status) : "u"(b));
    flags |= status & 0x3F;
    return a;  // st(0) = st(0) - st(1)
  }
  static value mul(value a, value b, Flags& flags) {
    unsigned short status;
    asm volatile("fnclex\n\tfmul %%st(1), %%st\n\tfnstsw %1" : "+t"(a), "=a"(status) : "u"(b));
    flags |= status & 0x3F;
    return a;
  }
  static value div(value a, value b, Flags& flags) {
    unsigned short status;
    asm volatile("fnclex\n\tfdiv %%st(1), %%st\n\tfnstsw %1" : "+t"(a), "=a"(status) : "u"(b));
    flags |= status & 0x3F;
    return a;  // st(0) = st(0) / st(1)
  }
  static value negate(value a) {
    asm volatile("fchs" : "+t"(a));
    return a;
  }

  // fcom raises invalid for any NaN operand, quiet or signalling, and leaves the answer in
  // the condition bits C3 (bit 14), C2 (bit 10) and C0 (bit 8).
  static int compare(value a, value b, Flags& flags) {
    unsigned short status;
    asm volatile("fnclex\n\tfcom %%st(1)\n\tfnstsw %0" : "=a"(status) : "t"(a), "u"(b));
    flags |= status & 0x3F;
    switch (status & 0x4500) {
      case 0x0000: return 1;
      case 0x0100: return -1;
      case 0x4000: return 0;
      default: return 2;
    }
  }

  static std::uint64_t to_double(value a, Flags& flags) {
    std::uint64_t result;
    unsigned short status;
    asm volatile("fnclex\n\tfstl %0\n\tfnstsw %1" : "=m"(result), "=a"(status) : "t"(a));
    flags |= status & 0x3F;
    return result;
  }
  static std::uint32_t to_single(value a, Flags& flags) {
    std::uint32_t result;
    unsigned short status;
    asm volatile("fnclex\n\tfsts %0\n\tfnstsw %1" : "=m"(result), "=a"(status) : "t"(a));
    flags |= status & 0x3F;
    return result;
  }

  static Extended bits(value a) {
    unsigned char bytes[sizeof(value)];
    std::memcpy(bytes, &a, sizeof bytes);
    Extended image;
    std::memcpy(&image.significand, bytes, 8);
    std::memcpy(&image.sign_exponent, bytes + 8, 2);
    return image;
  }
  static value from_bits(Extended image) {
    unsigned char bytes[sizeof(value)] = {};
    std::memcpy(bytes, &image.significand, 8);
    std::memcpy(bytes + 8, &image.sign_exponent, 2);
    value a;
    std::memcpy(&a, bytes, sizeof a);
    return a;
  }
};

}  // namespace degcalc::numbers

#endif
