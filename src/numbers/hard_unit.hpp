// The hardware extended unit: the 80-bit long double of the x87 under a fixed control word,
// and whether this build and this machine have it.
#pragma once
#include "numbers/x87.hpp"

namespace degcalc::numbers {

bool hardware_unit_present();  // this build has the unit
bool hardware_unit_ready();  // its settings take: preparing the environment succeeds

}  // namespace degcalc::numbers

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

  using Environment = x87::Environment;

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

  static value add(value a, value b, Flags& flags) { return arithmetic<Operation::add>(a, b, flags); }
  static value sub(value a, value b, Flags& flags) { return arithmetic<Operation::subtract>(a, b, flags); }
  static value mul(value a, value b, Flags& flags) { return arithmetic<Operation::multiply>(a, b, flags); }
  static value div(value a, value b, Flags& flags) { return arithmetic<Operation::divide>(a, b, flags); }
  static value negate(value a) {
    asm volatile("fchs" : "+t"(a));
    return a;
  }

  // fcom raises invalid for any NaN operand, quiet or signalling, and leaves the answer in
  // the condition bits: none for greater, C0 for less, C3 for equal, all three for unordered.
  static int compare(value a, value b, Flags& flags) {
    const std::uint16_t status = on_top_two<Operation::compare>(a, b);
    flags |= status & x87::status_flags;
    switch (status & (x87::condition_c3 | x87::condition_c2 | x87::condition_c0)) {
      case 0: return 1;
      case x87::condition_c0: return -1;
      case x87::condition_c3: return 0;
      default: return 2;
    }
  }

  static std::uint64_t to_double(value a, Flags& flags) {
    std::uint64_t result;
    unsigned short status;
    asm volatile("fnclex\n\tfstl %0\n\tfnstsw %1" : "=m"(result), "=a"(status) : "t"(a));
    flags |= status & x87::status_flags;
    return result;
  }
  static std::uint32_t to_single(value a, Flags& flags) {
    std::uint32_t result;
    unsigned short status;
    asm volatile("fnclex\n\tfsts %0\n\tfnstsw %1" : "=m"(result), "=a"(status) : "t"(a));
    flags |= status & x87::status_flags;
    return result;
  }

  // A stretch of operations whose errors are wanted only together, as the formula's are:
  // clearing the status word is by far the x87's slowest step, so the stretch clears it only
  // when an error flag is already up, runs its operations without a status each, and reads
  // the error flags (invalid, divide by zero, overflow) once at its end. The other flags are
  // silent and are left as they fall. Start it after the operands are loaded: a load of a
  // signalling NaN raises invalid, which the operations themselves would not.
  class ErrorStretch {
   public:
    ErrorStretch() {
      if (status() & error_flags) asm volatile("fnclex");
    }
    Flags errors() const { return static_cast<Flags>(status() & error_flags); }

   private:
    static constexpr std::uint16_t error_flags = flag_invalid | flag_divide_by_zero | flag_overflow;
    static std::uint16_t status() {
      std::uint16_t word;
      asm volatile("fnstsw %0" : "=a"(word));
      return word;
    }
  };
  // The operations of a stretch: the same instructions, without their own status.
  static value add_in_stretch(value a, value b) { return unwatched<Operation::add>(a, b); }
  static value div_in_stretch(value a, value b) { return unwatched<Operation::divide>(a, b); }
  static std::uint32_t to_single_in_stretch(value a) {
    std::uint32_t result;
    asm volatile("fsts %0" : "=m"(result) : "t"(a));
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
 private:
  // The instructions on the top two registers, st(0) op st(1), in the register form of opcode
  // D8: the operation is the reg field of its ModR/M byte, so that one asm block serves all
  // five. The arithmetic ones leave their result in st(0); the comparison leaves st(0) alone.
  enum class Operation : unsigned { add = 0, multiply = 1, compare = 2, subtract = 4, divide = 6 };

  // Clears the status word, runs the instruction and reads the status word back.
  template <Operation operation>
  static std::uint16_t on_top_two(value& a, value b) {
    std::uint16_t status;
    asm volatile("fnclex\n\t.byte 0xD8, 0xC1 + (%c2 << 3)\n\tfnstsw %1"
                 : "+t"(a), "=a"(status)
                 : "i"(static_cast<unsigned>(operation)), "u"(b));
    return status;
  }
  template <Operation operation>
  static value unwatched(value a, value b) {
    asm volatile(".byte 0xD8, 0xC1 + (%c1 << 3)" : "+t"(a) : "i"(static_cast<unsigned>(operation)), "u"(b));
    return a;
  }
  template <Operation operation>
  static value arithmetic(value a, value b, Flags& flags) {
    flags |= on_top_two<operation>(a, b) & x87::status_flags;
    return a;
  }
};

}  // namespace degcalc::numbers

#endif
