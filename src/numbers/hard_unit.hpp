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

// The blocks push at most two values for their own work; naming the two bottom stack
// registers as clobbered keeps the compiler from holding live values there.
#define DEGCALC_X87_SCRATCH "st(6)", "st(7)"

namespace degcalc::numbers {

static_assert(std::numeric_limits<long double>::digits == 64);

// Every operation is one inline asm block that loads its operands from memory, clears the
// status word, runs the instruction and reads the status word back. The compiler sees only
// memory in and memory out, so it can neither fold an operation at compile time nor move it
// across the flag reads. The operand order inside each block is fixed, which matters for the
// one case where the x87 looks at order: two NaNs with equal significands.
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

  static value from_single(std::uint32_t single) {
    value result;
    asm volatile("flds %1\n\tfstpt %0" : "=m"(result) : "m"(single) : DEGCALC_X87_SCRATCH);
    return result;
  }
  static value from_double(std::uint64_t wide) {
    value result;
    asm volatile("fldl %1\n\tfstpt %0" : "=m"(result) : "m"(wide) : DEGCALC_X87_SCRATCH);
    return result;
  }
  // Exact for every uint64: the significand has 64 bits. fild reads a signed integer, so
  // the top half is loaded as a signed value and 2^64 put back, both exactly.
  static value from_integer(std::uint64_t wide) {
    value result;
    const std::uint64_t two_to_64 = 0x43F0000000000000;  // 2^64 as binary64
    asm volatile(
        "fildq %1\n\t"
        "testq %2, %2\n\t"
        "jns 1f\n\t"
        "faddl %3\n"
        "1:\n\t"
        "fstpt %0"
        : "=m"(result)
        : "m"(wide), "r"(wide), "m"(two_to_64)
        : "cc", DEGCALC_X87_SCRATCH);
    return result;
  }

  static value add(value a, value b, Flags& flags) {
    value result;
    unsigned short status;
    asm volatile(
        "fldt %3\n\t"
        "fldt %2\n\t"  // st(0) = a, st(1) = b
        "fnclex\n\t"
        "fadd %%st(1), %%st\n\t"
        "fnstsw %1\n\t"
        "fstpt %0\n\t"
        "fstp %%st(0)"
        : "=m"(result), "=am"(status)
        : "m"(a), "m"(b)
        : DEGCALC_X87_SCRATCH);
    flags |= status & 0x3F;
    return result;
  }
  static value sub(value a, value b, Flags& flags) {
    value result;
    unsigned short status;
    asm volatile(
        "fldt %3\n\t"
        "fldt %2\n\t"
        "fnclex\n\t"
        "fsub %%st(1), %%st\n\t"  // st(0) = a - b
        "fnstsw %1\n\t"
        "fstpt %0\n\t"
        "fstp %%st(0)"
        : "=m"(result), "=am"(status)
        : "m"(a), "m"(b)
        : DEGCALC_X87_SCRATCH);
    flags |= status & 0x3F;
    return result;
  }
  static value mul(value a, value b, Flags& flags) {
    value result;
    unsigned short status;
    asm volatile(
        "fldt %3\n\t"
        "fldt %2\n\t"
        "fnclex\n\t"
        "fmul %%st(1), %%st\n\t"
        "fnstsw %1\n\t"
        "fstpt %0\n\t"
        "fstp %%st(0)"
        : "=m"(result), "=am"(status)
        : "m"(a), "m"(b)
        : DEGCALC_X87_SCRATCH);
    flags |= status & 0x3F;
    return result;
  }
  static value div(value a, value b, Flags& flags) {
    value result;
    unsigned short status;
    asm volatile(
        "fldt %3\n\t"
        "fldt %2\n\t"
        "fnclex\n\t"
        "fdiv %%st(1), %%st\n\t"  // st(0) = a / b
        "fnstsw %1\n\t"
        "fstpt %0\n\t"
        "fstp %%st(0)"
        : "=m"(result), "=am"(status)
        : "m"(a), "m"(b)
        : DEGCALC_X87_SCRATCH);
    flags |= status & 0x3F;
    return result;
  }
  static value negate(value a) {
    value result;
    asm volatile("fldt %1\n\tfchs\n\tfstpt %0" : "=m"(result) : "m"(a) : DEGCALC_X87_SCRATCH);
    return result;
  }

  // fcompp raises invalid for any NaN operand, quiet or signalling, and leaves the answer
  // in the condition bits C3 (bit 14), C2 (bit 10) and C0 (bit 8).
  static int compare(value a, value b, Flags& flags) {
    unsigned short status;
    asm volatile(
        "fldt %2\n\t"
        "fldt %1\n\t"  // st(0) = a, st(1) = b
        "fnclex\n\t"
        "fcompp\n\t"
        "fnstsw %0"
        : "=am"(status)
        : "m"(a), "m"(b)
        : DEGCALC_X87_SCRATCH);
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
    asm volatile(
        "fldt %2\n\t"
        "fnclex\n\t"
        "fstpl %0\n\t"
        "fnstsw %1"
        : "=m"(result), "=am"(status)
        : "m"(a)
        : DEGCALC_X87_SCRATCH);
    flags |= status & 0x3F;
    return result;
  }
  static std::uint32_t to_single(value a, Flags& flags) {
    std::uint32_t result;
    unsigned short status;
    asm volatile(
        "fldt %2\n\t"
        "fnclex\n\t"
        "fstps %0\n\t"
        "fnstsw %1"
        : "=m"(result), "=am"(status)
        : "m"(a)
        : DEGCALC_X87_SCRATCH);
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

#undef DEGCALC_X87_SCRATCH
#endif
